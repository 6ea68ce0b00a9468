// Paired state held by a scope: a flag that is set while the scope runs and cleared on
// every way out of it, so that no early return or exception leaves it set; and a count of
// the scopes under way.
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

template <typename Count>
class ScopedCount {
 public:
  explicit ScopedCount(Count& count) : count_(count) { ++count_; }
  ~ScopedCount() { --count_; }
  ScopedCount(const ScopedCount&) = delete;
  ScopedCount& operator=(const ScopedCount&) = delete;

 private:
  Count& count_;
};

}  // namespace korvane
