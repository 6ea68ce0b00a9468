// The one dialog host of the tests and benchmarks: records every call the window object
// makes, with its arguments and in order ("show 1005 1", "text 1006 Checking...",
// "box Install Update?", "settimer 1 500"), keeps what each control shows now, and
// answers boxes and the file dialog from a script. Callbacks let a test act inside a
// box, a pump or any call, as nested handlers would under a real message loop. Long runs
// turn the history off, so that nothing grows with the ticks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes/call_log.h"
#include "presenter/dialog_host.h"
#include "presenter/layout.h"
#include "util/utf.h"

namespace korvane::testing {

class RecordingHost final : public DialogHost {
 public:
  struct Box {
    std::u16string text;
    std::optional<std::u16string> caption;
    std::uint32_t type;
  };

  // `log`: a record shared with other fakes, so that the order across them shows.
  explicit RecordingHost(CallLog* log = nullptr) : log_(log) {}

  // Script.
  std::deque<int> boxAnswers;                   // answered in turn; then kIdOk
  std::function<int(const Box&)> answerBox;     // when set, answers every box instead
  std::function<void(const Box&)> onMessageBox;  // runs while the box is open
  std::function<void()> onPump;
  std::function<void(const std::string& call)> onCall;  // after each call is recorded
  std::optional<std::u16string> fileChoice;
  std::function<std::optional<CatalogFirmware>()> catalogChoice;  // the firmware list's answer
  bool hasSystemMenu = true;
  bool minimised = false;
  Size client = kClientSize;
  Size icon{32, 32};
  bool keepHistory = true;  // false: only the state now and the counts

  // The state now.
  std::map<int, std::u16string> texts;
  std::map<int, bool> visible;
  std::map<int, LampPicture> lamps;
  std::map<int, ControlPlacement> placements;
  std::set<std::uint32_t> timers;
  std::u16string title;
  Size outerSize{0, 0};
  std::u16string lastBox;
  std::optional<std::pair<int, int>> iconDrawnAt;
  int iconsSet = 0, aboutBoxes = 0, updates = 0, pumps = 0, handCursors = 0, backgrounds = 0,
      iconErases = 0, boxCount = 0, timerStops = 0;

  // History, while keepHistory is set.
  std::vector<std::string> calls;
  std::vector<Box> boxes;
  std::map<int, std::vector<std::u16string>> textHistory;
  std::vector<Rect> invalidated;
  std::vector<std::u16string> aboutItems;
  std::vector<std::u16string> openedAddresses;
  std::vector<FileDialogSettings> fileDialogs;
  std::vector<std::u16string> rememberedFiles;
  bool keptAwake = false;  // the last KeepSystemAwake asked for

  bool LampLit(int id) const {
    const auto it = lamps.find(id);
    return it != lamps.end() && it->second == LampPicture::Lit;
  }
  bool TimerRunning() const { return timers.contains(kMonitorTimerId); }
  std::u16string Text(int id) const {
    const auto it = texts.find(id);
    return it == texts.end() ? std::u16string() : it->second;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const Box& box : boxes) out.push_back(ToUtf8(box.text));
    return out;
  }

  IconHandle LoadAppIcon() override { return 136; }
  bool AddAboutMenuItem(std::u16string_view text) override {
    if (!hasSystemMenu) return false;
    if (keepHistory) aboutItems.emplace_back(text);
    Record([&] { return "about-item " + ToUtf8(text); });
    return true;
  }
  void SetIcons(IconHandle handle) override {
    ++iconsSet;
    Record([&] { return "icons " + std::to_string(handle); });
  }
  void SetTitle(std::u16string_view t) override {
    title = t;
    Record([&] { return "title " + ToUtf8(t); });
  }
  void SetOuterSize(Size size) override {
    outerSize = size;
    Record([&] { return "size " + SizeText(size); });
  }
  void MoveControl(const ControlPlacement& p) override {
    placements[p.id] = p;
    Record([&] {
      return "move " + std::to_string(p.id) + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
             " " + SizeText({p.width, p.height});
    });
  }
  void ShowControl(int id, bool show) override {
    visible[id] = show;
    Record([&] { return "show " + std::to_string(id) + (show ? " 1" : " 0"); });
  }
  void SetControlText(int id, std::u16string_view text) override {
    texts[id] = text;
    if (keepHistory) textHistory[id].emplace_back(text);
    Record([&] { return "text " + std::to_string(id) + " " + ToUtf8(text); });
  }
  void SetLampPicture(int id, LampPicture p) override {
    lamps[id] = p;
    Record([&] { return "lamp " + std::to_string(id) + (p == LampPicture::Lit ? " lit" : " unlit"); });
  }
  bool IsMinimised() override { return minimised; }
  Size ClientSize() override { return client; }
  Size IconSize() override { return icon; }
  void EraseIconBackground() override {
    ++iconErases;
    Record([] { return std::string("erase-icon"); });
  }
  void DrawAppIcon(std::int32_t x, std::int32_t y) override {
    iconDrawnAt = {x, y};
    Record([&] { return "icon " + std::to_string(x) + "," + std::to_string(y); });
  }
  void DrawBackground(Size size) override {
    ++backgrounds;
    Record([&] { return "background " + SizeText(size); });
  }
  void InvalidateRect(const Rect& area, bool) override {
    if (keepHistory) invalidated.push_back(area);
    Record([] { return std::string("invalidate"); });
  }
  void UpdateWindow() override {
    ++updates;
    Record([] { return std::string("update"); });
  }
  int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                 std::uint32_t type) override {
    const Box box{std::u16string(text),
                  caption ? std::optional<std::u16string>(std::u16string(*caption)) : std::nullopt, type};
    ++boxCount;
    lastBox = box.text;
    if (keepHistory) boxes.push_back(box);
    Record([&] { return "box " + ToUtf8(text); });
    if (onMessageBox) onMessageBox(box);
    if (answerBox) return answerBox(box);
    if (boxAnswers.empty()) return kIdOk;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  void ShowAboutBox() override {
    ++aboutBoxes;
    Record([] { return std::string("about"); });
  }
  bool AddFirmwareMenuItem(std::u16string_view text) override {
    Record([&] { return "firmware-item " + ToUtf8(text); });
    return true;
  }
  std::optional<CatalogFirmware> ChooseCatalogFirmware(const std::optional<FirmwareVersion>& charger) override {
    Record([&] { return "firmware-list " + (charger ? charger->Text() : std::string("-")); });
    return catalogChoice ? catalogChoice() : std::nullopt;
  }
  std::optional<std::u16string> ChooseFile(const FileDialogSettings& s) override {
    if (keepHistory) fileDialogs.push_back(s);
    Record([] { return std::string("file-dialog"); });
    return fileChoice;
  }
  void RememberUpdateFile(std::u16string_view path) override {
    if (keepHistory) rememberedFiles.emplace_back(path);
    Record([&] { return "remember " + ToUtf8(path); });
  }
  void KeepSystemAwake(bool awake) override {
    keptAwake = awake;
    Record([&] { return std::string(awake ? "awake 1" : "awake 0"); });
  }
  void SetTimer(std::uint32_t id, std::uint32_t periodMs) override {
    timers.insert(id);
    Record([&] { return "settimer " + std::to_string(id) + " " + std::to_string(periodMs); });
  }
  void KillTimer(std::uint32_t id) override {
    if (timers.erase(id) > 0) ++timerStops;
    Record([&] { return "killtimer " + std::to_string(id); });
  }
  void PumpWaitingMessages() override {
    ++pumps;
    Record([] { return std::string("pump"); });
    if (onPump) onPump();
  }
  void OpenWebAddress(std::u16string_view address) override {
    if (keepHistory) openedAddresses.emplace_back(address);
    Record([] { return std::string("open-web"); });
  }
  void SetHandCursor() override {
    ++handCursors;
    Record([] { return std::string("hand"); });
  }

 private:
  static std::string SizeText(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

  // The call's text is made only when something keeps or watches it.
  template <typename Describe>
  void Record(Describe describe) {
    if (!keepHistory && !log_ && !onCall) return;
    std::string call = describe();
    if (log_) log_->Add(call);
    if (onCall) onCall(call);
    if (keepHistory) calls.push_back(std::move(call));
  }

  CallLog* log_;
};

}  // namespace korvane::testing
