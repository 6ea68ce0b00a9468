// A private folder for one test: `runtime` is the XDG_RUNTIME_DIR both programs see
// (mode 0700, so the simulator's bridge entry is trusted), `files` holds update files.
// Removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace korvane::testing {

class RunDir {
 public:
  bool Ready() const { return root_.Ready() && std::filesystem::is_directory(runtime_); }
  const std::filesystem::path& Runtime() const { return runtime_; }
  std::filesystem::path File(const std::string& name) const { return files_ / name; }
  std::filesystem::path Write(const std::string& name, const std::string& content) const {
    return root_.Write("files/" + name, content);
  }

 private:
  TempDir root_{"korvane-cli-test"};
  std::filesystem::path runtime_ = root_.Folder("runtime");
  std::filesystem::path files_ = root_.Folder("files");
};

}  // namespace korvane::testing
