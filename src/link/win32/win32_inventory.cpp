#include "link/win32/win32_inventory.h"

#include <windows.h>
#include <setupapi.h>

#include <string>

#include "util/wide_text.h"
#include "link/win32/windows_family.h"
#include "link/win32/win32_handles.h"

namespace korvane {
namespace {

HKEY ToKey(RegistryKey key) {
  if (key == DeviceInventory::kLocalMachine) return HKEY_LOCAL_MACHINE;
  return reinterpret_cast<HKEY>(key);
}

HDEVINFO ToDeviceList(DeviceListHandle list) { return reinterpret_cast<HDEVINFO>(list); }

// A value's name in the system's code page, for the 8-bit registry calls.
std::string AnsiText(const std::wstring& text) {
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string ansi(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
  ansi.resize(static_cast<std::size_t>(size) - 1);
  return ansi;
}

}  // namespace

// The family is asked once: it does not change while the program runs.
Win32Inventory::Win32Inventory()
    : records_(win32::RunsOnLegacyFamily() ? PortRecords::LegacyFamily : PortRecords::NtFamily) {}

Win32Bridges::Win32Bridges() : walks_(inventory_, inventory_.Records()) {}

std::optional<DeviceListHandle> Win32Inventory::OpenPresentDevices() {
  const HDEVINFO list =
      ::SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (list == INVALID_HANDLE_VALUE) return std::nullopt;
  return reinterpret_cast<DeviceListHandle>(list);
}

DeviceEnum Win32Inventory::EnumDevice(DeviceListHandle list, std::uint32_t index,
                                      char16_t* buffer, std::uint32_t bufferUnits) {
  // The record's size differs between the 32-bit and 64-bit builds (28 and 32 bytes).
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  if (!::SetupDiEnumDeviceInfo(ToDeviceList(list), index, &device)) return DeviceEnum::NoMore;
  DWORD needed = 0;
  if (!::SetupDiGetDeviceInstanceIdW(ToDeviceList(list), &device,
                                     reinterpret_cast<PWSTR>(buffer), bufferUnits, &needed)) {
    return DeviceEnum::IdFailed;
  }
  return DeviceEnum::Device;
}

DeviceRecord Win32Inventory::ReadDeviceRecord(DeviceListHandle list, std::uint32_t index) {
  DeviceRecord record;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  if (!::SetupDiEnumDeviceInfo(ToDeviceList(list), index, &device)) return record;

  wchar_t text[256] = {};
  DWORD type = 0;
  if (::SetupDiGetDeviceRegistryPropertyW(ToDeviceList(list), &device, SPDRP_LOCATION_INFORMATION,
                                          &type, reinterpret_cast<PBYTE>(text),
                                          sizeof text - sizeof(wchar_t), nullptr) &&
      type == REG_SZ) {
    record.location = reinterpret_cast<const char16_t*>(text);
  }

  // The device's own "Device Parameters" key: two bridges sharing an id still each have
  // their own, where a path built from the id would name only one of them.
  const HKEY parameters = ::SetupDiOpenDevRegKey(ToDeviceList(list), &device, DICS_FLAG_GLOBAL, 0,
                                                 DIREG_DEV, KEY_READ);
  if (parameters == INVALID_HANDLE_VALUE) return record;
  wchar_t port[64] = {};
  DWORD size = sizeof port - sizeof(wchar_t);
  if (::RegQueryValueExW(parameters, L"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(port),
                         &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    record.portName = reinterpret_cast<const char16_t*>(port);
  }
  ::RegCloseKey(parameters);
  return record;
}

void Win32Inventory::ClosePresentDevices(DeviceListHandle list) {
  ::SetupDiDestroyDeviceInfoList(ToDeviceList(list));
}

std::optional<RegistryKey> Win32Inventory::OpenKey(RegistryKey parent, std::u16string_view path,
                                                   KeyOpen how) {
  const std::wstring subKey = win32::Wide(path);
  HKEY opened = nullptr;
  const LONG status =
      how == KeyOpen::ReadAccess
          ? ::RegOpenKeyExW(ToKey(parent), subKey.c_str(), 0, KEY_READ, &opened)
          : ::RegOpenKeyW(ToKey(parent), subKey.c_str(), &opened);
  if (status != ERROR_SUCCESS || opened == nullptr) return std::nullopt;
  return reinterpret_cast<RegistryKey>(opened);
}

ValueRead Win32Inventory::QueryValue(RegistryKey key, std::u16string_view name,
                                     std::uint8_t* buffer, std::uint32_t& sizeBytes) {
  const std::wstring valueName = win32::Wide(name);
  DWORD type = 0;
  DWORD size = sizeBytes;
  LONG status = ERROR_FILE_NOT_FOUND;
  if (records_ == PortRecords::LegacyFamily) {
    // The 9x family has no wide registry calls, and its drivers' REG_SZ values are 8-bit
    // text: the wide call would hand them back as UTF-16.
    const std::string ansiName = AnsiText(valueName);
    status = ::RegQueryValueExA(ToKey(key), ansiName.c_str(), nullptr, &type, buffer, &size);
  } else {
    status = ::RegQueryValueExW(ToKey(key), valueName.c_str(), nullptr, &type, buffer, &size);
  }
  if (status == ERROR_SUCCESS) {
    sizeBytes = size;
    return ValueRead::Ok;
  }
  if (status == ERROR_MORE_DATA) {
    sizeBytes = size;
    return ValueRead::MoreData;
  }
  return ValueRead::Failed;
}

void Win32Inventory::CloseKey(RegistryKey key) { ::RegCloseKey(ToKey(key)); }

}  // namespace korvane
