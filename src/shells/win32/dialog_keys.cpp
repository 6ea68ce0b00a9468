/*
 * Installs a message filter on the creating thread and offers the dialog's messages to an
 * accelerator table. The filter callback receives no pointer of ours, so it finds the object
 * through a per-thread variable; until SetDialog has been called it passes everything on.
 */
#include "shells/win32/dialog_keys.h"

namespace korvane::win32 {
namespace {

thread_local DialogKeys* current = nullptr;

}  // namespace

DialogKeys::DialogKeys(HINSTANCE instance, int tableId)
    : table_(LoadAcceleratorsW(instance, MAKEINTRESOURCEW(tableId))) {
  current = this;
  hook_ = SetWindowsHookExW(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
}

DialogKeys::~DialogKeys() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  current = nullptr;
}

LRESULT CALLBACK DialogKeys::Filter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && current != nullptr && current->dialog_ != nullptr &&
      current->table_ != nullptr) {
    MSG* message = reinterpret_cast<MSG*>(lParam);
    const HWND dialog = current->dialog_;
    // Key messages carry the focused control's handle, hence the child test.
    if ((message->hwnd == dialog || IsChild(dialog, message->hwnd)) &&
        TranslateAcceleratorW(dialog, current->table_, message)) {
      return 1;  // taken: the dialog's loop lets it go
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace korvane::win32
