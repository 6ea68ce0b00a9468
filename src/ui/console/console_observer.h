// One charger's session on a terminal: its events become lines, a redrawn progress bar,
// messages on stderr and JSON events; its question becomes the one y/N prompt. It only
// renders: every decision was taken by the session.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ui/console/json_events.h"
#include "ui/console/yes_no_prompt.h"
#include "ui/session/session_observer.h"

namespace korvane {

struct ConsoleOptions {
  Confirmation confirmation;    // how "Install Update?" is answered
  bool progressBar = false;     // stdout is a terminal: redraw one line
  int columns = 80;             // the terminal's width, which the bar's line must not reach
  EventSink* events = nullptr;  // --json, a station's logs: every event also there
  std::string charger;          // the name events carry
  bool announceReady = false;   // say "Charger ready, firmware ..." when it is
};

class ConsoleObserver : public SessionObserver {
 public:
  ConsoleObserver(const ConsoleOptions& options, std::FILE* out, std::FILE* err)
      : options_(options), out_(out), err_(err) {}

  void Ready() override;
  void Version(std::u16string_view text) override;
  void Progress(const UpdateProgress& progress, std::uint32_t tickMs) override;
  void Message(std::u16string_view text, bool box, const UpdateProgress& now) override;
  bool Confirm(std::u16string_view question) override;
  void Result(const UpdateEnding& ending) override;

  // An event for --json (and a station's log); nothing without them.
  void Event(std::string_view event, nlohmann::json fields = {});
  std::FILE* Out() const { return out_; }
  std::FILE* Err() const { return err_; }

 private:
  void DrawProgressBar(const UpdateProgress& progress, std::uint32_t tickMs);
  void EndProgressLine();

  ConsoleOptions options_;
  std::FILE* out_;
  std::FILE* err_;
  std::u16string version_;
  std::u16string lastBox_;  // repeated in the result event, for a reader of the JSON
  bool barShown_ = false;
  std::size_t barLineLength_ = 0;  // what the next redraw has to cover
  std::int32_t eventBytes_ = -1;   // acknowledged bytes of the last progress event
  std::uint32_t transferStart_ = 0;
  std::uint32_t lastTick_ = 0;
  bool transferTimed_ = false;
};

}  // namespace korvane
