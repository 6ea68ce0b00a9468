#include "diagnosis/proc_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include "util/cat.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestCommand = 512;  // enough to tell the program and its port

std::vector<int> Pids(const fs::path& procRoot) {
  std::vector<int> pids;
  std::error_code ec;
  for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int pid = 0;
    const auto [rest, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc{} && rest == name.data() + name.size() && pid > 0) pids.push_back(pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string CommandLine(const fs::path& processDir) {
  std::ifstream in(processDir / "cmdline", std::ios::binary);
  std::string text(kLongestCommand, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  std::replace(text.begin(), text.end(), '\0', ' ');
  // Kernel threads have no command line; their name stands in.
  return text.empty() ? Cat("[", FirstLine(processDir / "comm"), "]") : text;
}

// "/dev/pts/7" gives 7.
std::optional<int> PtyIndex(const std::string& node) {
  constexpr std::string_view kPts = "/dev/pts/";
  if (node.rfind(kPts, 0) != 0) return std::nullopt;
  int index = 0;
  const char* begin = node.data() + kPts.size();
  const char* end = node.data() + node.size();
  const auto [rest, error] = std::from_chars(begin, end, index);
  if (error != std::errc{} || rest != end) return std::nullopt;
  return index;
}

// The pty index a master descriptor serves, from its fdinfo "tty-index:" line.
std::optional<int> MasterIndex(const fs::path& fdinfo) {
  std::ifstream in(fdinfo);
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view kKey = "tty-index:";
    if (line.rfind(kKey, 0) != 0) continue;
    std::size_t at = kKey.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    int index = 0;
    if (std::from_chars(line.data() + at, line.data() + line.size(), index).ec == std::errc{})
      return index;
  }
  return std::nullopt;
}

bool IsPtyMaster(const std::string& target) {
  return target == "/dev/ptmx" ||
         (target.size() > 5 && target.compare(target.size() - 5, 5, "/ptmx") == 0);
}

ProcessInfo Describe(int pid, const fs::path& dir) {
  struct stat st {};
  const unsigned uid = ::stat(dir.c_str(), &st) == 0 ? st.st_uid : 0;
  return {pid, CommandLine(dir), uid};
}

}  // namespace

std::vector<ProcessInfo> ProcessesNamed(const fs::path& procRoot, const std::string& name) {
  std::vector<ProcessInfo> found;
  for (const int pid : Pids(procRoot)) {
    const fs::path dir = procRoot / std::to_string(pid);
    if (FirstLine(dir / "comm") == name) found.push_back(Describe(pid, dir));
  }
  return found;
}

NodeHolders HoldersOf(const fs::path& procRoot, const std::string& node) {
  NodeHolders result;
  const std::optional<int> ptyIndex = PtyIndex(node);
  for (const int pid : Pids(procRoot)) {
    const fs::path dir = procRoot / std::to_string(pid);
    std::error_code ec;
    fs::directory_iterator it(dir / "fd", ec);
    if (ec) {
      // Gone meanwhile, or another user's process.
      if (ec == std::errc::permission_denied) ++result.unreadable;
      continue;
    }
    bool holds = false;
    bool farEnd = false;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      std::error_code linkError;
      const std::string target = fs::read_symlink(it->path(), linkError).string();
      if (linkError) continue;
      if (target == node) holds = true;
      if (ptyIndex && IsPtyMaster(target) &&
          MasterIndex(dir / "fdinfo" / it->path().filename()) == ptyIndex) {
        farEnd = true;
      }
    }
    if (holds && !farEnd) result.holders.push_back(Describe(pid, dir));
  }
  return result;
}

}  // namespace korvane
