// What the commands need of the platform's C library beyond standard C++: a stdio stream
// whose bytes reach a function (each charger's prefixed lines), a file made only when it
// does not exist yet (a station's attempt logs), and the UTC calendar of a time. One
// backend per platform, in posix/ and win32/.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace korvane {

class FunctionStream {
 public:
  // Every byte written to Stream() reaches `write` in order, on any thread but one at a
  // time; `close` runs once, after the last of them.
  FunctionStream(std::function<void(std::string_view)> write, std::function<void()> close);
  // Flushes and closes the stream: when it returns, `close` has run.
  ~FunctionStream();
  FunctionStream(const FunctionStream&) = delete;
  FunctionStream& operator=(const FunctionStream&) = delete;

  // nullptr when the stream could not be made.
  std::FILE* Stream() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Opened for writing; nullptr when the file exists already or cannot be made.
std::FILE* CreateNewFile(const std::filesystem::path& path);

std::tm UtcCalendar(std::time_t seconds);

}  // namespace korvane
