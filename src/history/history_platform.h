// The history's few dealings with the platform, one backend file per platform (posix/,
// win32/), picked by the build: where a user's history lives and the SHA-256 digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace korvane {

// The user's history file: Linux "$XDG_STATE_HOME/korvane-charger-update/history.jsonl"
// ("~/.local/state/..." without it); Windows "<local application data>\Korvane\Charger
// Update\history.jsonl". Empty when the platform names no such folder.
std::filesystem::path DefaultHistoryFile();

// A SHA-256 digest fed piece by piece: OpenSSL's EVP on Linux, bcrypt on Windows.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False once the platform's digest has failed; the digest is then never given.
  bool Ok() const;
  void Update(std::span<const std::uint8_t> bytes);
  // Lower-case hex of the 32 bytes; empty when the digest failed. Ends the digest.
  std::string FinishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvane
