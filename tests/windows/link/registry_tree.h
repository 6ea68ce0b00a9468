// Keys written into the Wine prefix's registry for one test and removed afterwards, so
// that each case sees only the devices it registered.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korvane::testing {

class RegistryTree {
 public:
  // `root` is a path under HKEY_LOCAL_MACHINE; it and everything below it is removed
  // when the tree goes, and before it is first written.
  explicit RegistryTree(std::wstring root) : root_(std::move(root)) { Remove(); }
  ~RegistryTree() { Remove(); }
  RegistryTree(const RegistryTree&) = delete;
  RegistryTree& operator=(const RegistryTree&) = delete;

  // `path` is below the root ("" for the root itself); the key is created if needed.
  bool SetText(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
    const auto* data = reinterpret_cast<const BYTE*>(text.c_str());
    return Set(path, name, REG_SZ, data, static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  // A REG_SZ value written through the 8-bit call, as a Windows 9x driver writes its keys.
  bool SetDriverText(const std::wstring& path, const std::wstring& name, const std::string& text) {
    HKEY key = Create(path);
    if (key == nullptr) return false;
    const std::string ansiName(name.begin(), name.end());  // the names here are ASCII
    const LONG status = ::RegSetValueExA(key, ansiName.c_str(), 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(text.c_str()),
                                         static_cast<DWORD>(text.size() + 1));
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }
  bool AddKey(const std::wstring& path) {
    HKEY key = Create(path);
    if (key == nullptr) return false;
    ::RegCloseKey(key);
    return true;
  }

 private:
  std::wstring Full(const std::wstring& path) const {
    return path.empty() ? root_ : root_ + L"\\" + path;
  }
  HKEY Create(const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Full(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return nullptr;
    }
    return key;
  }
  bool Set(const std::wstring& path, const std::wstring& name, DWORD type, const BYTE* data,
           DWORD size) {
    HKEY key = Create(path);
    if (key == nullptr) return false;
    const LONG status = ::RegSetValueExW(key, name.c_str(), 0, type, data, size);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }
  void Remove() {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, root_.c_str());  // leaves the root key itself
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, root_.c_str());
  }

  std::wstring root_;
};

inline constexpr wchar_t kEnumRoot[] = L"SYSTEM\\CurrentControlSet\\Enum\\";
// Any class will do for the device list; this is the ports class the bridge's driver uses.
inline constexpr wchar_t kPortsClassGuid[] = L"{4d36e978-e325-11ce-bfc1-08002be10318}";
inline constexpr wchar_t kBridgeId[] = L"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";

// A present device as the device list shows it: its key under Enum is its instance id
// ("USB\VID_10C4&PID_EA60\<serial>"), and its driver records the port name under
// Device Parameters.
class PresentDevice {
 public:
  explicit PresentDevice(const std::wstring& instanceId) : tree_(kEnumRoot + instanceId) {
    tree_.SetText(L"", L"ClassGUID", kPortsClassGuid);
  }
  bool SetPortName(const std::wstring& name) {
    return tree_.SetText(L"Device Parameters", L"PortName", name);
  }
  bool AddParametersKey() { return tree_.AddKey(L"Device Parameters"); }

 private:
  RegistryTree tree_;
};

}  // namespace korvane::testing
