#include "shells/win32/control_accessibility.h"

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <utility>

#include "util/win32/system_library.h"

namespace korvane::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0x4B43;  // "KC"

// The two calls that hand a control's description to a screen reader, from the system
// folder's oleacc.dll, loaded when a screen reader first asks. It is no known DLL of the
// system: an import of it would be looked for in the program's own folder first (a
// downloads folder, where anyone may have left a DLL of that name). Null when it cannot
// be loaded; the controls then answer as the system makes them.
struct Oleacc {
  decltype(&CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
  decltype(&LresultFromObject) lresultFromObject = nullptr;
};

const Oleacc& SystemOleacc() {
  static const win32::SystemLibrary library(L"oleacc.dll");  // kept for the program's life
  static const Oleacc oleacc = [] {
    Oleacc calls;
    calls.createStdAccessibleObject = library.Find<decltype(&CreateStdAccessibleObject)>("CreateStdAccessibleObject");
    calls.lresultFromObject = library.Find<decltype(&LresultFromObject)>("LresultFromObject");
    return calls.createStdAccessibleObject && calls.lresultFromObject ? calls : Oleacc{};
  }();
  return oleacc;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The system's description of one control with ours laid over it. Everything not
// replaced goes to the system's object unchanged.
class DescribedControl final : public IAccessible, public IOleWindow {
 public:
  DescribedControl(IAccessible* standard, HWND control, LONG objectId, ControlDescription description)
      : standard_(standard), control_(control), objectId_(objectId), description_(std::move(description)) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
    } else if (iid == IID_IOleWindow) {
      *out = static_cast<IOleWindow*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleWindow: the control this object describes.
  STDMETHODIMP GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = control_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
  STDMETHODIMP GetTypeInfo(UINT i, LCID l, ITypeInfo** info) override { return standard_->GetTypeInfo(i, l, info); }
  STDMETHODIMP GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
    return standard_->GetIDsOfNames(r, n, c, l, d);
  }
  STDMETHODIMP Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                      UINT* a) override {
    return standard_->Invoke(d, r, l, f, p, v, e, a);
  }

  // IAccessible: what the window object's pictures mean.
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child) || !Client()) return standard_->get_accName(child, name);
    return ReturnText(description_.name.empty() ? WindowText(control_) : description_.name, name);
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    if (!IsSelf(child) || !Client() || description_.role == 0) return standard_->get_accRole(child, role);
    if (role == nullptr) return E_POINTER;
    role->vt = VT_I4;
    role->lVal = description_.role;
    return S_OK;
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = standard_->get_accState(child, state);
    // The marker is never shown, yet its area is there to be pressed.
    if (SUCCEEDED(result) && IsSelf(child) && description_.standsForArea && state->vt == VT_I4) {
      state->lVal &= ~static_cast<LONG>(STATE_SYSTEM_INVISIBLE);
    }
    return result;
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!IsSelf(child) || !Client() || description_.pressCommand == 0) {
      return standard_->get_accDefaultAction(child, action);
    }
    return ReturnText(L"Press", action);
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    if (!IsSelf(child) || !Client() || description_.keys.empty()) {
      return standard_->get_accKeyboardShortcut(child, keys);
    }
    return ReturnText(description_.keys, keys);
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child) || !Client() || description_.pressCommand == 0) {
      return standard_->accDoDefaultAction(child);
    }
    // A label of the other mode is hidden and does nothing.
    if (!description_.standsForArea && !IsWindowVisible(control_)) return DISP_E_MEMBERNOTFOUND;
    // Posted: the press may start an update, which must not run inside the reader's call.
    PostMessageW(GetParent(control_), WM_COMMAND, MAKEWPARAM(description_.pressCommand, 0), 0);
    return S_OK;
  }

  // IAccessible: the rest as the system describes it.
  STDMETHODIMP get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  STDMETHODIMP get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override { return standard_->get_accChild(child, out); }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override { return standard_->get_accValue(child, value); }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* text) override {
    return standard_->get_accDescription(child, text);
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override { return standard_->get_accHelp(child, help); }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  STDMETHODIMP get_accFocus(VARIANT* focus) override { return standard_->get_accFocus(focus); }
  STDMETHODIMP get_accSelection(VARIANT* selection) override { return standard_->get_accSelection(selection); }
  STDMETHODIMP accSelect(long flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  STDMETHODIMP accLocation(long* x, long* y, long* w, long* h, VARIANT child) override {
    return standard_->accLocation(x, y, w, h, child);
  }
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override { return standard_->accHitTest(x, y, child); }
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override { return standard_->put_accName(child, name); }
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override { return standard_->put_accValue(child, value); }

 private:
  ~DescribedControl() { standard_->Release(); }
  // Names, roles and actions belong to the control's content; its frame (the window
  // object) keeps the system's, apart from the marker's visibility.
  bool Client() const { return objectId_ == OBJID_CLIENT; }

  IAccessible* standard_;
  HWND control_;
  LONG objectId_;
  ControlDescription description_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

void ControlAccessibility::Attach(HWND dialog, const int* ids, int count, Describe describe) {
  Detach();
  dialog_ = dialog;
  describe_ = std::move(describe);
  // Handing an object to a screen reader in another process goes through COM.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  comStarted_ = SUCCEEDED(com);
  for (int i = 0; i < count; ++i) {
    if (HWND control = GetDlgItem(dialog, ids[i])) {
      SetWindowSubclass(control, ControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
  }
}

void ControlAccessibility::Detach() {
  if (dialog_ != nullptr) {
    for (HWND child = GetWindow(dialog_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      RemoveWindowSubclass(child, ControlProc, kSubclassId);
    }
  }
  if (comStarted_) CoUninitialize();
  comStarted_ = false;
  dialog_ = nullptr;
  describe_ = nullptr;
}

LRESULT CALLBACK ControlAccessibility::ControlProc(HWND control, UINT message, WPARAM wParam,
                                                   LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  if (message == WM_GETOBJECT) {
    const LONG objectId = static_cast<LONG>(lParam);
    auto* owner = reinterpret_cast<ControlAccessibility*>(self);
    const Oleacc& oleacc = SystemOleacc();
    if ((objectId == OBJID_CLIENT || objectId == OBJID_WINDOW) && owner->describe_ &&
        oleacc.createStdAccessibleObject != nullptr) {
      if (std::optional<ControlDescription> description = owner->describe_(GetDlgCtrlID(control))) {
        IAccessible* standard = nullptr;
        if (SUCCEEDED(oleacc.createStdAccessibleObject(control, objectId, IID_IAccessible,
                                                       reinterpret_cast<void**>(&standard)))) {
          auto* described = new DescribedControl(standard, control, objectId, std::move(*description));
          const LRESULT result =
              oleacc.lresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(described));
          described->Release();
          return result;
        }
      }
    }
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace korvane::win32
