// Tells which of some files were opened, through inotify: the proof that the link never
// opened a device node it should not trust.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

namespace korvane::testing {

class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool Watch(const std::string& path) {
    const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
    if (wd < 0) return false;
    paths_[wd] = path;
    return true;
  }

  // The watched paths opened since the last call.
  std::set<std::string> Opened() {
    std::set<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) != 0) opened.insert(paths_[event->wd]);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opened;
  }

 private:
  int fd_;
  std::map<int, std::string> paths_;
};

}  // namespace korvane::testing
