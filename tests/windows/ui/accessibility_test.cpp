// The window as a screen reader reads it on Windows, through the accessibility objects
// the controls hand out (AccessibleObjectFromWindow): the hot areas as buttons named by
// their labels, with a press that does what a click does; the lamps as status texts;
// the message line and the progress text as status bars named by what they say.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>

#include "presenter/layout.h"
#include "window_harness.h"

namespace korvane::testing {
namespace {

struct Seen {
  std::wstring name;
  LONG role = 0;
  LONG state = 0;
  std::wstring action, keys;
};

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

std::wstring Take(BSTR text) {
  std::wstring taken = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return taken;
}

IAccessible* ObjectOf(HWND window, int id) {
  IAccessible* object = nullptr;
  AccessibleObjectFromWindow(GetDlgItem(window, id), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                             reinterpret_cast<void**>(&object));
  return object;
}

Seen Read(HWND window, int id) {
  Seen seen;
  IAccessible* object = ObjectOf(window, id);
  if (object == nullptr) return seen;
  BSTR text = nullptr;
  if (object->get_accName(Self(), &text) == S_OK) seen.name = Take(text);
  VARIANT value;
  VariantInit(&value);
  if (object->get_accRole(Self(), &value) == S_OK && value.vt == VT_I4) seen.role = value.lVal;
  VariantInit(&value);
  if (object->get_accState(Self(), &value) == S_OK && value.vt == VT_I4) seen.state = value.lVal;
  text = nullptr;
  if (object->get_accDefaultAction(Self(), &text) == S_OK) seen.action = Take(text);
  text = nullptr;
  if (object->get_accKeyboardShortcut(Self(), &text) == S_OK) seen.keys = Take(text);
  object->Release();
  return seen;
}

HRESULT Press(HWND window, int id) {
  IAccessible* object = ObjectOf(window, id);
  if (object == nullptr) return E_FAIL;
  const HRESULT result = object->accDoDefaultAction(Self());
  object->Release();
  return result;
}

TEST(WindowAccessibility, ControlsTellWhatThePicturesShow) {
  WindowHarness harness;
  Seen usb, charger, usbLit, message, select, send, link;
  harness.Run([&](HWND window) {
    SetDlgItemTextW(window, kMessageLine, L"Ready to update.  Please select update file");
    usb = Read(window, kUsbLamp);
    charger = Read(window, kChargerLamp);
    message = Read(window, kMessageLine);
    select = Read(window, kSelectLabel);
    send = Read(window, kSendLabel);
    link = Read(window, kLinkGroup);
    harness.host.SetLampPicture(kUsbLamp, LampPicture::Lit);
    usbLit = Read(window, kUsbLamp);
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(usb.name, L"USB not connected");
  EXPECT_EQ(usb.role, ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(charger.name, L"CHARGER not connected");
  EXPECT_EQ(usbLit.name, L"USB Connected");
  EXPECT_EQ(message.name, L"Ready to update.  Please select update file");
  EXPECT_EQ(message.role, ROLE_SYSTEM_STATUSBAR);

  EXPECT_EQ(select.name, L"SELECT FIRMWARE FILE");
  EXPECT_EQ(select.role, ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(select.action, L"Press");
  EXPECT_EQ(select.keys, L"Ctrl+O");
  EXPECT_EQ(select.state & STATE_SYSTEM_INVISIBLE, 0);
  EXPECT_EQ(send.name, L"SEND FIRMWARE DATA");
  EXPECT_EQ(send.keys, L"Ctrl+U");
  EXPECT_NE(send.state & STATE_SYSTEM_INVISIBLE, 0);  // the label of the other mode
  // The link's marker is never drawn, yet it is there to be pressed.
  EXPECT_EQ(link.name, L"Click to the Support Page");
  EXPECT_EQ(link.role, ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(link.action, L"Press");
  EXPECT_EQ(link.state & STATE_SYSTEM_INVISIBLE, 0);
}

TEST(WindowAccessibility, PressingTheShownLabelDoesWhatAClickDoes) {
  WindowHarness harness;
  harness.answer = [](const SeenBox& box, HWND) { return box.text.empty() ? IDCANCEL : IDOK; };
  HRESULT hiddenPress = S_OK, shownPress = E_FAIL;
  harness.Run([&](HWND window) {
    harness.window.firmwarePath = u"C:\\update.tp";
    harness.window.SetUiMode(UiMode::SendData);
    hiddenPress = Press(window, kSelectLabel);  // hidden in SendData: nothing
    shownPress = Press(window, kSendLabel);     // posted: the update starts from the loop
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(hiddenPress, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(shownPress, S_OK);
  // No charger: the update started and said so.
  EXPECT_EQ(harness.window.lastUpdateOutcome, UpdateOutcome::NotConnected);
  EXPECT_EQ(harness.boxes.seen.size(), 1u);
}

}  // namespace
}  // namespace korvane::testing
