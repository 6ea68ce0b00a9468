// A service bench that runs until it is stopped: every charger that becomes ready is
// updated as it becomes ready, each through a session of its own on a thread of its own
// while its bridge is present (the rules: station_rules.h).
#pragma once

#include <memory>
#include <optional>

#include "image/update_file.h"
#include "protocol/firmware_version.h"
#include "link/clock.h"
#include "link/message_sink.h"
#include "session/charger_links.h"
#include "session/flash_terms.h"
#include "session/interrupts.h"
#include "session/station_rules.h"

namespace korvane {

struct StationCounts {
  int passed = 0;
  int failed = 0;
};

class StationObserver {
 public:
  virtual ~StationObserver() = default;
  // The observer of a charger's sessions while it stays, called from its thread.
  virtual std::unique_ptr<SessionObserver> ForCharger(const PresentCharger& charger) = 0;
  // An update begins on `charger`, whose version is `version` (none when not read); then
  // its session's events, then how it ended with the counts so far. Called from the
  // charger's thread.
  virtual void AttemptStarted(const PresentCharger& charger, SessionObserver& session,
                              const std::optional<FirmwareVersion>& version) = 0;
  virtual void AttemptEnded(const PresentCharger& charger, SessionObserver& session,
                            const UpdateEnding& ending, StationCounts counts) = 0;
  // What an interrupt did; `busy`: an update ran then.
  virtual void Interrupted(StationInterrupts::Notice notice, bool busy) = 0;
};

// Runs until the first interrupt (counted into `interrupts` by the program) and the
// updates under way have ended; the counts of the attempts.
StationCounts ServeUntilStopped(ChargerLinks& links, Clock& clock, const UpdateFile& file,
                                const FlashTerms& terms, const InterruptCounts& interrupts,
                                StationObserver& observer, MessageSink& messages);

}  // namespace korvane
