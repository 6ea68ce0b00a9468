// Paired state held by a scope: a flag that is set while the scope runs and cleared on
// every way out of it, so that no early return or exception leaves it set.
#pragma once

namespace korvane {

template <typename Flag>
class ScopedFlag {
 public:
  explicit ScopedFlag(Flag& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  Flag& flag_;
};

}  // namespace korvane
