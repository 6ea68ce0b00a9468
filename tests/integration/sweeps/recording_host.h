// The window's host for the sweeps: keeps the boxes, the texts of the version and
// progress controls, the lamps, the mode controls and the timer, answers every box with
// OK (or Cancel at "Install Update?" when told), and lets a test act when a text is set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/sleep_inhibitor.h"
#include "protocol/update_texts.h"
#include "ui/headless_dialog_host.h"
#include "ui/layout.h"
#include "util/utf.h"

namespace korvane::sweep {

class RecordingHost final : public HeadlessDialogHost {
 public:
  std::optional<std::u16string> fileChoice;
  bool cancelInstall = false;
  std::function<void(int id, const std::u16string& text)> onText;
  std::function<void(bool running)> onTimer;
  std::function<void(const std::string& text)> onBox;  // as each box opens
  SleepInhibitor* stayAwake = nullptr;                 // what KeepSystemAwake reaches

  std::vector<std::string> boxes;  // every box's text, in order
  std::vector<std::string> progress;  // every text of the progress control, in order
  std::u16string versionText;
  std::map<int, bool> visible;
  bool usbLampLit = false;
  bool chargerLampLit = false;
  bool timerRunning = false;
  int timerStops = 0;

  void ShowControl(int id, bool show) override { visible[id] = show; }
  void SetControlText(int id, std::u16string_view text) override {
    if (id == kVersionText) versionText = text;
    if (id == kProgressText) progress.push_back(ToUtf8(text));
    if (onText) onText(id, std::u16string(text));
  }
  void SetLampPicture(int id, LampPicture picture) override {
    if (id == kUsbLamp) usbLampLit = picture == LampPicture::Lit;
    if (id == kChargerLamp) chargerLampLit = picture == LampPicture::Lit;
  }
  int MessageBox(std::u16string_view text, std::optional<std::u16string_view>, std::uint32_t) override {
    boxes.push_back(ToUtf8(text));
    if (onBox) onBox(boxes.back());
    return (cancelInstall && text == kInstallUpdate) ? kIdCancel : kIdOk;
  }
  std::optional<std::u16string> ChooseFile(const FileDialogSettings&) override { return fileChoice; }
  void SetTimer(std::uint32_t id, std::uint32_t) override {
    if (id != kMonitorTimerId) return;
    timerRunning = true;
    if (onTimer) onTimer(true);
  }
  void KillTimer(std::uint32_t id) override {
    if (id != kMonitorTimerId) return;
    timerRunning = false;
    ++timerStops;
    if (onTimer) onTimer(false);
  }
  void OpenWebAddress(std::u16string_view) override {}
  void KeepSystemAwake(bool awake) override { KeepAwakeWith(stayAwake, awake); }
};

}  // namespace korvane::sweep
