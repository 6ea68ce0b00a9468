// flash --all: every charger present, or appearing within the wait, is updated through a
// worker of its own, all installing the one file read and checked before. Looking for
// more stops once every charger found has finished, or when the wait has passed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "image/update_file.h"
#include "link/clock.h"
#include "link/message_sink.h"
#include "protocol/firmware_version.h"
#include "session/charger_links.h"
#include "session/flash_terms.h"
#include "session/interrupts.h"
#include "session/present_chargers.h"

namespace korvane {

// Stop looking: every charger taken has finished, or the wait has passed (the tick
// counter may wrap in between).
bool FlashAllDone(std::uint32_t startMs, std::uint32_t nowMs, std::uint32_t waitMs, std::size_t taken,
                  std::size_t finished);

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
// way follows its own interrupt rule.
std::vector<ChargerRun> FlashAll(ChargerLinks& links, Clock& clock, std::uint32_t waitMs,
                                 const UpdateFile& file, const FlashTerms& terms,
                                 FlashAllObserver& observer, MessageSink& messages,
                                 const InterruptCounts& interrupts);

}  // namespace korvane
