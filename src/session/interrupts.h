// The program's interrupts, one model for every command: the platform counts them (Ctrl-C,
// Ctrl-Break and a request to terminate are stops; the terminal or console going away is a
// hang-up), and each command reads the counts through its own rule.
//
// One charger's update (flash, and each charger of flash --all): before anything is sent
// (the wait, the question) any interrupt ends it at once, nothing is lost. Once the charger
// has begun taking an image, stopping leaves it without complete firmware, so the first
// stop only warns and lets the update finish; a second one stops it before the next block.
// A hang-up (nobody can answer any more) lets a running update finish.
//
// The station: the first interrupt, of either kind, stops it once the updates under way
// have finished; every further one while an update runs is refused, and says so.
#pragma once

#include <atomic>
#include <vector>

namespace korvane {

// Counted by the program's signal or console handlers, read by every session.
struct InterruptCounts {
  std::atomic<int> stops{0};    // Ctrl-C, Ctrl-Break, a request to terminate
  std::atomic<int> hangups{0};  // the terminal (or the console) has gone

  int Total() const { return stops.load() + hangups.load(); }
};

enum class InterruptNotice {
  None,
  StopNow,           // before the transfer: the session ends at once
  UpdateGoesOn,      // the first stop during a transfer: warned, it goes on
  StopAtNextBlock,   // a further stop during a transfer: it stops before the next block
  HangupGoesOn,      // the terminal went during a transfer: it goes on to its end
};

// One charger's update.
class UpdateInterrupts {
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

// The station.
class StationInterrupts {
 public:
  enum class Notice { Stopping, StillRunning };
  // One notice for each interrupt counted since the last look (`count` so far, of either
  // kind), however many arrived between two looks; `busy`: an update runs now.
  std::vector<Notice> Look(int count, bool busy);
  bool Stopping() const { return seen_ > 0; }

 private:
  int seen_ = 0;
};

}  // namespace korvane
