// Every charger's session on the command line leaves its records in the history: the
// platform's links, with each session told where to record and what to say of the
// program, the charger and the file.
#pragma once

#include "shells/console/command_line_history.h"
#include "session/charger_links.h"

namespace korvane {

class RecordingLinks final : public ChargerLinks {
 public:
  RecordingLinks(ChargerLinks& links, CommandLineHistory& records) : links_(links), records_(records) {}

  PortInventory& Bridges() override { return links_.Bridges(); }
  void WithCharger(const PresentCharger& charger, SessionObserver& observer, const Use& use) override {
    links_.WithCharger(charger, observer, [&](ChargerSession& session) {
      session.RecordUpdatesTo(records_.Recorder(charger.Name(), charger.PortName()));
      use(session);
    });
  }

 private:
  ChargerLinks& links_;
  CommandLineHistory& records_;
};

}  // namespace korvane
