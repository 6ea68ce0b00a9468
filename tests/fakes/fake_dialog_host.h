// A window that records what the main window object asked of it and answers its boxes
// from a script. `onMessageBox` and `onPump` let a test run nested handlers, as a real
// modal loop would.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/call_log.h"
#include "ui/dialog_host.h"
#include "util/utf.h"

namespace korvane::testing {

// Overrides keep what they were given in public fields, and many also add a line to the ordered
// record through Event. Calls that add none, such as SetTitle or DrawBackground, show only in
// their field or count, so their order against the others cannot be checked.
class FakeDialogHost final : public DialogHost {
 public:
  // Owns copies of the texts, because the views passed to MessageBox need not outlive the call.
  struct Box {
    std::u16string text;
    std::optional<std::u16string> caption;
    std::uint32_t type;
  };

  // The log is not owned and must outlive this host; with null, the events are kept only here.
  explicit FakeDialogHost(CallLog* log = nullptr) : log_(log) {}

  // Script.
  std::deque<int> boxAnswers;  // default kIdOk
  // Runs after the box is recorded and before its answer is taken, so the handler can still queue
  // that answer. A box opened inside the handler takes the front answer first.
  std::function<void(const Box&)> onMessageBox;
  std::function<void()> onPump;
  // Returned by every ChooseFile until a test changes it; nullopt means no file was chosen.
  std::optional<std::u16string> fileChoice;
  bool hasSystemMenu = true;
  bool minimised = false;
  Size client = kClientSize;
  Size icon{32, 32};

  // Record.
  std::vector<Box> boxes;
  // Holds only the latest text of each control; textHistory keeps them all in order, so progress
  // texts that are soon replaced can still be checked.
  std::map<int, std::u16string> texts;
  std::map<int, std::vector<std::u16string>> textHistory;
  std::map<int, bool> visible;
  std::map<int, LampPicture> lamps;
  std::map<int, ControlPlacement> placements;
  std::vector<Rect> invalidated;
  // Ids set and not yet killed. Setting one again keeps a single entry, and the period is found
  // only in events.
  std::set<std::uint32_t> timers;
  std::vector<std::string> events;  // in order: "settimer 1 500", "killtimer 1", "box ...", "show 1005 1",
                                    // "awake 1" ...
  std::vector<std::u16string> aboutItems;
  std::vector<std::u16string> openedAddresses;
  std::vector<FileDialogSettings> fileDialogs;
  std::vector<std::u16string> rememberedFiles;
  std::u16string title;
  Size outerSize{0, 0};
  int iconsSet = 0, aboutBoxes = 0, updates = 0, pumps = 0, handCursors = 0, backgrounds = 0,
      iconErases = 0;
  std::optional<std::pair<int, int>> iconDrawnAt;
  bool keptAwake = false;  // the last KeepSystemAwake asked for

  IconHandle LoadAppIcon() override { return 136; }
  bool AddAboutMenuItem(std::u16string_view text) override {
    // Without a system menu the call leaves no trace in the record.
    if (!hasSystemMenu) return false;
    aboutItems.emplace_back(text);
    Event("about-item " + ToUtf8(text));
    return true;
  }
  void SetIcons(IconHandle) override { ++iconsSet; }
  void SetTitle(std::u16string_view t) override { title = t; }
  void SetOuterSize(Size size) override { outerSize = size; }
  void MoveControl(const ControlPlacement& p) override {
    placements[p.id] = p;
    Event("move " + std::to_string(p.id));
  }
  void ShowControl(int id, bool show) override {
    visible[id] = show;
    Event("show " + std::to_string(id) + (show ? " 1" : " 0"));
  }
  void SetControlText(int id, std::u16string_view text) override {
    texts[id] = text;
    textHistory[id].emplace_back(text);
    Event("text " + std::to_string(id) + " " + ToUtf8(text));
  }
  void SetLampPicture(int id, LampPicture p) override {
    lamps[id] = p;
    Event("lamp " + std::to_string(id) + (p == LampPicture::Lit ? " lit" : " unlit"));
  }
  bool IsMinimised() override { return minimised; }
  Size ClientSize() override { return client; }
  Size IconSize() override { return icon; }
  void EraseIconBackground() override { ++iconErases; }
  void DrawAppIcon(std::int32_t x, std::int32_t y) override { iconDrawnAt = {x, y}; }
  void DrawBackground(Size) override { ++backgrounds; }
  void InvalidateRect(const Rect& area, bool) override {
    invalidated.push_back(area);
    Event("invalidate");
  }
  void UpdateWindow() override {
    ++updates;
    Event("update");
  }
  int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                 std::uint32_t type) override {
    Box box{std::u16string(text),
            caption ? std::optional<std::u16string>(std::u16string(*caption)) : std::nullopt, type};
    boxes.push_back(box);
    Event("box " + ToUtf8(text));
    // The handler gets the local box, not boxes.back(), since a nested box may grow the vector and
    // move its elements.
    if (onMessageBox) onMessageBox(box);
    // Answers go front first: with only kIdCancel queued, the first box returns kIdCancel and the
    // second kIdOk.
    if (boxAnswers.empty()) return kIdOk;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }
  void ShowAboutBox() override {
    ++aboutBoxes;
    Event("about");
  }
  std::optional<std::u16string> ChooseFile(const FileDialogSettings& s) override {
    fileDialogs.push_back(s);
    Event("file-dialog");
    return fileChoice;
  }
  void RememberUpdateFile(std::u16string_view path) override {
    rememberedFiles.emplace_back(path);
    Event("remember " + ToUtf8(path));
  }
  void SetTimer(std::uint32_t id, std::uint32_t periodMs) override {
    timers.insert(id);
    Event("settimer " + std::to_string(id) + " " + std::to_string(periodMs));
  }
  void KillTimer(std::uint32_t id) override {
    // Killing a timer that is not set changes nothing here but still adds the event.
    timers.erase(id);
    Event("killtimer " + std::to_string(id));
  }
  void PumpWaitingMessages() override {
    ++pumps;
    Event("pump");
    // Called after the event is added, so whatever the handler causes is recorded after "pump".
    if (onPump) onPump();
  }
  void OpenWebAddress(std::u16string_view address) override {
    openedAddresses.emplace_back(address);
    Event("open-web");
  }
  void SetHandCursor() override { ++handCursors; }
  void KeepSystemAwake(bool awake) override {
    keptAwake = awake;
    Event(awake ? "awake 1" : "awake 0");
  }

 private:
  void Event(std::string e) {
    // The log must get its copy first, because the move below gives up the text.
    if (log_) log_->Add(e);
    events.push_back(std::move(e));
  }
  CallLog* log_;
};

}  // namespace korvane::testing
