// Many chargers at once: every charger present, or appearing within the wait, gets a
// session of its own on a thread of its own, all installing the one file read and
// checked before. Looking for more stops once every charger found has finished, or when
// the wait has passed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/update_file.h"
#include "protocol/firmware_version.h"
#include "link/clock.h"
#include "link/message_sink.h"
#include "session/charger_links.h"
#include "session/interrupt_rule.h"
#include "session/present_chargers.h"

namespace korvane {

// The rule of the scan, apart from its threads: which chargers to take, when to stop.
class FlashAllScan {
 public:
  FlashAllScan(std::uint32_t startMs, std::uint32_t waitMs) : startMs_(startMs), waitMs_(waitMs) {}
  // The chargers of `present` with a port to open that were not taken before; each is
  // taken once, by name (bridges may share one instance id).
  std::vector<PresentCharger> Take(const std::vector<PresentCharger>& present);
  // Stop looking: every charger taken has finished, or the wait has passed.
  bool Done(std::uint32_t nowMs, std::size_t finished) const;
  std::size_t Taken() const { return taken_.size(); }

 private:
  std::uint32_t startMs_;
  std::uint32_t waitMs_;
  std::set<std::string> taken_;
};

// One charger's part in the run.
struct ChargerRun {
  PresentCharger charger;
  std::optional<FirmwareVersion> version;  // as read before the update; none when never read
  UpdateEnding ending;
  std::uint32_t elapsedMs = 0;
};

class FlashAllObserver {
 public:
  virtual ~FlashAllObserver() = default;
  virtual void Found(const PresentCharger& charger) = 0;
  // The observer of that charger's session, called from its thread until it ends.
  virtual std::unique_ptr<SessionObserver> ForCharger(const PresentCharger& charger) = 0;
};

// The chargers' runs in the order they were found; none when no charger appeared. Once
// an interrupt has been counted no charger is taken any more; each session already under
// way follows the interrupt rule.
std::vector<ChargerRun> FlashAll(ChargerLinks& links, Clock& clock, std::uint32_t waitMs,
                                 const UpdateFile& file, FlashAllObserver& observer,
                                 MessageSink& messages, const InterruptCounts& interrupts);

}  // namespace korvane
