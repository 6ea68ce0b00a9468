// A private folder for one test: `runtime` is the XDG_RUNTIME_DIR both programs see
// (mode 0700, so the simulator's bridge entry is trusted), `files` holds update files,
// the simulator's record and its log. Removed with everything in it when the object goes.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace korvane::cli::test {

class RunDir {
 public:
  RunDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-cli-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    runtime_ = root_ / "runtime";
    files_ = root_ / "files";
    std::error_code ec;
    std::filesystem::create_directory(runtime_, ec);
    std::filesystem::create_directory(files_, ec);
    ::chmod(runtime_.c_str(), 0700);
  }
  ~RunDir() {
    if (root_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  bool Ready() const { return !root_.empty() && std::filesystem::is_directory(runtime_); }
  const std::filesystem::path& Runtime() const { return runtime_; }
  std::filesystem::path File(const std::string& name) const { return files_ / name; }

  std::filesystem::path Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path runtime_;
  std::filesystem::path files_;
};

}  // namespace korvane::cli::test
