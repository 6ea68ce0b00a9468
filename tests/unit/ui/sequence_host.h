// Records every host call by name and in order, arguments included, where the shared fake
// keeps only some of them; answers the paint questions and the file dialog from its fields.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog_host.h"
#include "util/utf.h"

namespace korvane::testing {

// Each action goes through Record as one line of text, so a test can compare a whole sequence as
// plain strings. The questions LoadAppIcon, IsMinimised, ClientSize and IconSize add no line, so
// asking them more often leaves a sequence unchanged.
class SequenceHost final : public DialogHost {
 public:
  bool minimised = false;
  Size client = kClientSize;
  Size icon{32, 32};
  std::optional<std::u16string> fileChoice;  // what the file dialog answers
  // It runs inside the host call, before the answer is returned, so a hook that sets fileChoice on
  // "file-dialog" decides that same call's answer. The argument refers to the last element of
  // calls: copy it before making another host call, since growing the vector can move it.
  std::function<void(const std::string&)> onCall;  // runs after each call is recorded
  // WindowTest::Start clears this after start-up, and picks it because the class has no member
  // named events; adding one would make Start clear that instead.
  std::vector<std::string> calls;

  IconHandle LoadAppIcon() override { return 136; }
  bool AddAboutMenuItem(std::u16string_view text) override {
    Record("about-item " + ToUtf8(text));
    return true;
  }
  void SetIcons(IconHandle handle) override { Record("icons " + std::to_string(handle)); }
  void SetTitle(std::u16string_view t) override { Record("title " + ToUtf8(t)); }
  void SetOuterSize(Size s) override {
    Record("size " + std::to_string(s.width) + "x" + std::to_string(s.height));
  }
  // Control 5 placed at 10,20 with size 30x40 gives "move 5 10,20 30x40".
  void MoveControl(const ControlPlacement& p) override {
    Record("move " + std::to_string(p.id) + " " + std::to_string(p.x) + "," +
                    std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
                    std::to_string(p.height));
  }
  void ShowControl(int id, bool visible) override {
    Record("show " + std::to_string(id) + (visible ? " 1" : " 0"));
  }
  // Only the id is kept, so a sequence shows when a text was set but not what it says.
  void SetControlText(int id, std::u16string_view) override {
    Record("text " + std::to_string(id));
  }
  void SetLampPicture(int id, LampPicture) override { Record("lamp " + std::to_string(id)); }
  bool IsMinimised() override { return minimised; }
  Size ClientSize() override { return client; }
  Size IconSize() override { return icon; }
  void EraseIconBackground() override { Record("erase-icon"); }
  void DrawAppIcon(std::int32_t x, std::int32_t y) override {
    Record("icon " + std::to_string(x) + "," + std::to_string(y));
  }
  void DrawBackground(Size s) override {
    Record("background " + std::to_string(s.width) + "x" + std::to_string(s.height));
  }
  void InvalidateRect(const Rect&, bool) override { Record("invalidate"); }
  void UpdateWindow() override { Record("update"); }
  // Every box is answered with OK, so a path that needs another answer cannot be driven through
  // this host.
  int MessageBox(std::u16string_view, std::optional<std::u16string_view>, std::uint32_t) override {
    Record("box");
    return kIdOk;
  }
  void ShowAboutBox() override { Record("about"); }
  std::optional<std::u16string> ChooseFile(const FileDialogSettings&) override {
    Record("file-dialog");
    return fileChoice;
  }
  void RememberUpdateFile(std::u16string_view path) override { Record("remember " + ToUtf8(path)); }
  void SetTimer(std::uint32_t id, std::uint32_t ms) override {
    Record("settimer " + std::to_string(id) + " " + std::to_string(ms));
  }
  void KillTimer(std::uint32_t id) override { Record("killtimer " + std::to_string(id)); }
  void PumpWaitingMessages() override { Record("pump"); }
  void OpenWebAddress(std::u16string_view) override { Record("open-web"); }
  void SetHandCursor() override { Record("hand"); }

 private:
  // The call is stored before the hook runs, so host calls made by the hook are listed after the
  // one that triggered it.
  void Record(std::string call) {
    calls.push_back(std::move(call));
    if (onCall) onCall(calls.back());
  }
};

}  // namespace korvane::testing
