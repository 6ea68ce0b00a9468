// A charger's session among several on one terminal: the console's rendering through
// that charger's own prefixed streams, which live as long as the observer.
#pragma once

#include <mutex>
#include <string>

#include "shells/console/console_observer.h"
#include "shells/console/prefixed_output.h"

namespace korvane {

namespace detail {
// Made before the observer that writes through them.
struct PrefixedStreams {
  PrefixedStreams(const std::string& name, std::FILE* out, std::FILE* err, std::mutex& lock)
      : lines(name, out, err, lock) {}
  PrefixedOutput lines;
};
}  // namespace detail

class PrefixedObserver : private detail::PrefixedStreams, public ConsoleObserver {
 public:
  PrefixedObserver(const std::string& name, const ConsoleOptions& options, std::FILE* out,
                   std::FILE* err, std::mutex& lock)
      : PrefixedStreams(name, out, err, lock), ConsoleObserver(options, lines.Out(), lines.Err()) {}
};

}  // namespace korvane
