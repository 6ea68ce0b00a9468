// What the program's interrupts mean to one charger's session. Before anything is sent
// (the wait, the question) any of them ends it at once: nothing is lost. Once the charger
// has begun taking an image, stopping leaves it without complete firmware, so the first
// Ctrl-C (or request to terminate) only warns and lets the update finish; a second one
// stops it before the next block. A hang-up (the terminal is gone, nobody can answer)
// lets a running update finish.
#pragma once

#include <atomic>

namespace korvane {

// Counted by the program's signal or console handlers, read by every session.
struct InterruptCounts {
  std::atomic<int> stops{0};    // Ctrl-C, Ctrl-Break, a request to terminate
  std::atomic<int> hangups{0};  // the terminal (or the console) has gone
};

enum class InterruptNotice {
  None,
  StopNow,           // before the transfer: the session ends at once
  UpdateGoesOn,      // the first stop during a transfer: warned, it goes on
  StopAtNextBlock,   // a further stop during a transfer: it stops before the next block
  HangupGoesOn,      // the terminal went during a transfer: it goes on to its end
};

class InterruptRule {
 public:
  // What the interrupts counted since the last look mean now; `transferring`: the
  // charger has begun taking an image. Each notice is given once.
  InterruptNotice Look(int stops, int hangups, bool transferring);
  // The session is to end (at once before a transfer, before the next block during one).
  bool StopRequested() const { return stop_; }

 private:
  int stopsSeen_ = 0;
  int hangupsSeen_ = 0;
  int stopsInTransfer_ = 0;
  bool stop_ = false;
};

}  // namespace korvane
