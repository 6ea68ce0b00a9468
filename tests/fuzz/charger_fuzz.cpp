// The window object against a charger whose every answer the fuzzer chooses: reply
// bytes, reply counts, silence, failed and short writes, failed opens and settings, and
// how long each takes on a fake clock. An input drives monitor ticks, a firmware update
// started by the two clicks (of a fixed twenty-block image or of one the input chooses),
// ticks nested inside the message boxes, and more ticks after the update.
//
// Properties checked on every input:
// - no crash, no sanitizer report, no endless loop (libFuzzer's time-out);
// - success only when every block was answered 0x11 and the accepted blocks, sent in
//   order, add up to the image's length;
// - every block written is the next block of the image, wholly inside it, and one block
//   is sent at most four times; single bytes written are commands (0xD4, 0xD6, 0xD7);
// - every ending leaves mode SelectFile with the timer running; a failure shows exactly
//   one of the failure texts, with the timer stopped; an ending before the handshake
//   stopped nothing and sent nothing;
// - no tick reaches the monitor while the timer is stopped; the port is released only
//   while held; the monitor's states stay consistent with the port, with the last poll
//   and with the lamps painted; the update leaves the states it found.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_inventory.h"
#include "fuzz/charger_fuzz_parts.h"
#include "fuzz/fuzz_input.h"
#include "core/update_texts.h"
#include "protocol/firmware_version.h"
#include "presenter/korvane_charger_dlg.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {


constexpr std::int32_t kActionX = (kActionArea.left + kActionArea.right) / 2;
constexpr std::int32_t kActionY = (kActionArea.top + kActionArea.bottom) / 2;
constexpr int kMaxNesting = 2;
const std::string kMonitorTimerStopped = "killtimer " + std::to_string(kMonitorTimerId);

class Run {
 public:
  Run(FuzzInput& in, std::uint8_t flags, std::uint32_t clockStart, std::vector<std::uint8_t> image)
      : in_(in),
        flags_(flags),
        clock_(nullptr, clockStart),
        charger_(in, clock_, std::move(image), (flags & kLegacy) != 0),
        dlg_(host_, charger_, clock_, inventory_) {
    inventory_.AddBridge(u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001", u"COM3");
    host_.keepHistory = false;
    host_.answerBox = [this](const RecordingHost::Box& box) { return OnBox(box.text); };
    host_.onPump = [this] { OnPump(); };
    host_.onCall = [this](const std::string& call) {
      if (call == kMonitorTimerStopped) atTransfer_ = States();
    };
  }

  void Start() { FUZZ_CHECK(dlg_.OnInitDialog()); }

  void Tick() {
    FUZZ_CHECK(host_.TimerRunning());  // ticks come only from the running timer
    charger_.BeginTick();
    ++charger_.tickDepth;
    dlg_.OnTimer(kMonitorTimerId);
    --charger_.tickDepth;
    CheckAfterTick();
  }

  // `nowhere`: the path names no file, so the update must end before confirming.
  void Update(const std::u16string& path, bool nowhere) {
    nowhere_ = nowhere;
    FUZZ_CHECK(dlg_.uiMode == UiMode::SelectFile);
    host_.fileChoice = path;
    dlg_.OnLButtonDown(kMkLButton, kActionX, kActionY);
    FUZZ_CHECK(dlg_.uiMode == UiMode::SendData);
    if ((flags_ & kForceReady) != 0) {
      // As if the charger had been found ready: the update is then always tried.
      dlg_.monitor.usbState = UsbState::Up;
      dlg_.monitor.chargerState = ChargerState::Ready;
    }
    failureBoxes_ = 0;
    atTransfer_.reset();
    charger_.inClick = true;
    dlg_.OnLButtonDown(kMkLButton, kActionX, kActionY);
    charger_.inClick = false;
    CheckUpdateEnding();
  }

 private:
  struct StateSnapshot {
    UsbState usb;
    ChargerState charger;
    friend bool operator==(const StateSnapshot&, const StateSnapshot&) = default;
  };
  StateSnapshot States() const { return {dlg_.monitor.usbState, dlg_.monitor.chargerState}; }

  int OnBox(std::u16string_view text) {
    if (IsFailureText(text)) {
      // The failure box of the transfer runs with the monitor stopped.
      FUZZ_CHECK(!host_.TimerRunning());
      ++failureBoxes_;
    }
    // Other boxes run their own message loop with the timer running: ticks arrive.
    if (host_.TimerRunning() && (flags_ & kNestedTicks) != 0 && nesting_ < kMaxNesting) {
      ++nesting_;
      const int ticks = in_.Byte() % 4;
      for (int i = 0; i < ticks; ++i) Tick();
      --nesting_;
    }
    if (text == kInstallUpdate && (flags_ & kCancel) != 0) return kIdCancel;
    return kIdOk;
  }

  void OnPump() {
    // Between blocks other handlers run, but never the monitor: its timer is stopped.
    FUZZ_CHECK(!host_.TimerRunning());
    FUZZ_CHECK(dlg_.uiMode == UiMode::Busy);
    dlg_.OnPaint();
    dlg_.OnLButtonDown(kMkLButton, kActionX, kActionY);  // does nothing while busy
    FUZZ_CHECK(dlg_.uiMode == UiMode::Busy);
  }

  void CheckAfterTick() {
    const UsbUart& u = dlg_.uart;
    const ConnectionMonitor& m = dlg_.monitor;
    FUZZ_CHECK(m.usbState == UsbState::Down || m.usbState == UsbState::Up);
    FUZZ_CHECK(m.chargerState >= ChargerState::Unknown && m.chargerState <= ChargerState::Ready);
    FUZZ_CHECK(m.usbState == UsbState::Up || m.chargerState == ChargerState::Unknown);
    FUZZ_CHECK(u.portOpen == 0 || u.portOpen == 1);
    FUZZ_CHECK((u.portOpen == 1) == charger_.Holding());
    FUZZ_CHECK(u.baudRate == kFastBaud || u.baudRate == kSlowBaud);
    FUZZ_CHECK(u.failedPolls >= 0 && u.failedPolls <= 2);
    FUZZ_CHECK(m.versionPending == 0 || m.chargerState == ChargerState::Ready);

    // The charger state follows the poll this tick made.
    switch (charger_.poll) {
      case PollSeen::None:
        break;
      case PollSeen::NotWritten:
        FUZZ_CHECK(m.usbState == UsbState::Down && m.chargerState == ChargerState::Unknown && u.portOpen == 0);
        break;
      case PollSeen::Ready:
        FUZZ_CHECK(m.chargerState == ChargerState::Ready);
        break;
      case PollSeen::NotReady:
        FUZZ_CHECK(m.chargerState == ChargerState::NotReady);
        break;
    }
    if (charger_.versionReply) {
      FUZZ_CHECK(host_.Text(kVersionText) == VersionText(*charger_.versionReply));
    }

    // The lamps painted now show the states.
    dlg_.OnPaint();
    FUZZ_CHECK(host_.LampLit(kUsbLamp) == (m.usbState == UsbState::Up));
    FUZZ_CHECK(host_.LampLit(kChargerLamp) == (m.chargerState == ChargerState::Ready));
  }

  void CheckUpdateEnding() {
    FUZZ_CHECK(dlg_.lastUpdateOutcome.has_value());
    const UpdateOutcome outcome = *dlg_.lastUpdateOutcome;
    if (nowhere_) FUZZ_CHECK(outcome == UpdateOutcome::NotConnected || outcome == UpdateOutcome::FileError);
    FUZZ_CHECK(dlg_.uiMode == UiMode::SelectFile);
    FUZZ_CHECK(host_.TimerRunning());
    FUZZ_CHECK(host_.visible[kSelectLabel] && !host_.visible[kSendLabel] && !host_.visible[kProgressText]);
    FUZZ_CHECK((dlg_.uart.portOpen == 1) == charger_.Holding());

    switch (outcome) {
      case UpdateOutcome::Succeeded:
        FUZZ_CHECK(charger_.AllAccepted());
        FUZZ_CHECK(failureBoxes_ == 0);
        FUZZ_CHECK(host_.Text(kProgressText) == kUpdatedSuccessfully);
        break;
      case UpdateOutcome::Failed:
        FUZZ_CHECK(failureBoxes_ == 1);
        FUZZ_CHECK(atTransfer_.has_value());
        break;
      case UpdateOutcome::NotConnected:
      case UpdateOutcome::FileError:
      case UpdateOutcome::Cancelled:
        // Ended before the handshake: the timer was never stopped, nothing was sent.
        FUZZ_CHECK(!atTransfer_.has_value());
        FUZZ_CHECK(failureBoxes_ == 0);
        FUZZ_CHECK(charger_.UpdateWrites() == 0);
        break;
    }
    // The transfer changes neither the link's nor the charger's state.
    if (atTransfer_) FUZZ_CHECK(*atTransfer_ == States());

    if (std::getenv("KORVANE_FUZZ_TRACE") != nullptr) {
      static const char* const kNames[] = {"succeeded", "not connected", "file error", "cancelled", "failed"};
      std::fprintf(stderr, "  update %s; last box \"%s\"; progress \"%s\"\n",
                   kNames[static_cast<int>(outcome)], ToUtf8(host_.lastBox).c_str(),
                   ToUtf8(host_.Text(kProgressText)).c_str());
    }
  }

  FuzzInput& in_;
  std::uint8_t flags_;
  FakeClock clock_;
  FuzzedCharger charger_;
  FakeInventory inventory_;
  RecordingHost host_;
  int failureBoxes_ = 0;  // boxes of a failed transfer in the update under way
  CKorvaneChargerDlg dlg_;
  std::optional<StateSnapshot> atTransfer_;
  int nesting_ = 0;
  bool nowhere_ = false;
};

// Twenty blocks of ten content bytes each: 240 bytes.
std::vector<std::uint8_t> TwentyBlocks() {
  std::vector<std::uint8_t> image;
  for (int block = 0; block < 20; ++block) {
    image.push_back(0x00);
    image.push_back(10);
    for (int i = 0; i < 10; ++i) image.push_back(static_cast<std::uint8_t>(block * 16 + i));
  }
  return image;
}

}  // namespace
}  // namespace korvane::testing

// Input: flags, clock start, ticks before, ticks after, [image length, image bytes],
// then the charger's answers, taken one operation at a time (see FuzzedCharger).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  using namespace korvane::testing;
  static MemoryFileU16 file;

  FuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  const std::uint32_t clockStart = 0xFFFFFFFFu - in.Byte() * 64u;  // waits across the wrap
  const int ticksBefore = in.Byte() % 16;
  const int ticksAfter = in.Byte() % 8;
  std::vector<std::uint8_t> image;
  if ((flags & kOwnImage) != 0) {
    const auto bytes = in.Take(in.Byte());
    image.assign(bytes.begin(), bytes.end());
  } else {
    image = TwentyBlocks();
  }
  file.FillHex(image);

  Run run(in, flags, clockStart, image);
  run.Start();
  for (int i = 0; i < ticksBefore; ++i) run.Tick();
  std::u16string path = file.Path();
  bool nowhere = true;
  if ((flags & kMissingFile) == kMissingFile) {
    path = u"/nonexistent/update.tp";
  } else if ((flags & kMissingFile) == kOddPath) {
    // Units the file system may not take (lone surrogates, NUL, separators), under a
    // folder that does not exist, so that no real file is ever opened.
    path = u"/nonexistent/";
    for (int i = in.Byte() % 8; i > 0; --i) path.push_back(static_cast<char16_t>(in.Word()));
  } else {
    nowhere = false;
  }
  run.Update(path, nowhere);
  for (int i = 0; i < ticksAfter; ++i) run.Tick();
  return 0;
}
