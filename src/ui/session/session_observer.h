// What one charger's session tells as it goes, as typed events: the command line renders
// them as lines, a progress bar or JSON, a station's log records them. Nothing here is
// read back from what a window would display.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/korvane_charger_dlg.h"
#include "ui/session/interrupt_rule.h"
#include "ui/update_ending.h"

namespace korvane {

// What a wait for a ready charger saw of it, for saying why nothing was ready.
struct WaitSeen {
  bool bridge = false;      // the charger's bridge (or the port named) was present
  bool portOpened = false;  // its port opened: the USB lamp was lit
};

class SessionObserver {
 public:
  virtual ~SessionObserver() = default;
  // The wait for a charger in update mode begins.
  virtual void Waiting() {}
  // The bridge's port opened (the USB lamp lit), or the link was lost again.
  virtual void LinkChanged(bool /*up*/) {}
  // The wait ended with no charger ready: what it saw.
  virtual void NothingReady(const WaitSeen& /*seen*/) {}
  // An interrupt arrived and what it does now; `now` is where a running update stands.
  virtual void Interrupted(InterruptNotice /*notice*/, const UpdateProgress& /*now*/) {}
  // The charger answered in update mode and its version query has run.
  virtual void Ready() {}
  // The version as the window shows it ("V 1.05-C").
  virtual void Version(std::u16string_view /*text*/) {}
  // Where a running update stands, at each step the window shows; `tickMs` is the
  // session clock's reading then.
  virtual void Progress(const UpdateProgress& /*progress*/, std::uint32_t /*tickMs*/) {}
  // The window's exact text: its progress and result line, or a message box (`box`).
  virtual void Message(std::u16string_view /*text*/, bool /*box*/, const UpdateProgress& /*now*/) {}
  // "Install Update?": true goes on.
  virtual bool Confirm(std::u16string_view question) = 0;
  // How the session's job ended, and why.
  virtual void Result(const UpdateEnding& /*ending*/) {}
};

}  // namespace korvane
