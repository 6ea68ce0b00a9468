#include "shells/web/given_files.h"

#include <filesystem>
#include <cstdio>
#include <system_error>

#include "util/utf.h"

namespace korvane {
namespace {

// A browser gives a file's own name, never a path; anything that would name another
// place is made harmless.
std::string SafeName(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "unnamed";
  return name;
}

}  // namespace

std::u16string GivenFiles::Store(const PageFile& file) {
  const std::filesystem::path folder = "/given/" + std::to_string(++count_);
  const std::filesystem::path path = folder / SafeName(file.name);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (file.folder || !file.bytes) {
    std::filesystem::create_directory(path, error);
  } else if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.bytes->data(), 1, file.bytes->size(), out);
    std::fclose(out);
  }
  // Whatever could not be stored is missing, and the update says it cannot read it.
  return FromUtf8(path.string());
}

}  // namespace korvane
