// A device list and registry held in memory. Key paths match without regard to case,
// as the registry's do; every open and close is counted so tests can see that each key
// and list obtained is released.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/win32/device_inventory.h"

namespace korvane::testing {

class FakeInventory final : public DeviceInventory {
 public:
  struct Device {
    std::u16string instanceId;
    bool idReadable = true;
    DeviceRecord record{};  // what the device records of itself
  };

  bool listAvailable = true;
  std::vector<Device> devices;
  // Full key path under HKLM (no trailing separator, any case) -> value name -> bytes.
  std::map<std::u16string, std::map<std::u16string, std::vector<std::uint8_t>>> keys;

  int listsOpened = 0, listsClosed = 0, keysOpened = 0, keysClosed = 0, enumCalls = 0;
  std::vector<std::u16string> valueReads;  // "path|name" of every query

  void AddKey(const std::u16string& path) { keys[Normalise(path)]; }
  void SetText(const std::u16string& path, const std::u16string& name, const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    keys[Normalise(path)][Upper(name)] = bytes;
  }
  void SetBytes(const std::u16string& path, const std::u16string& name, const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    keys[Normalise(path)][Upper(name)] = bytes;
  }

  std::optional<DeviceListHandle> OpenPresentDevices() override {
    if (!listAvailable) return std::nullopt;
    ++listsOpened;
    return 100 + listsOpened;
  }
  DeviceEnum EnumDevice(DeviceListHandle, std::uint32_t index, char16_t* buffer,
                        std::uint32_t bufferUnits) override {
    ++enumCalls;
    if (index >= devices.size()) return DeviceEnum::NoMore;
    const Device& d = devices[index];
    if (!d.idReadable || d.instanceId.size() + 1 > bufferUnits) return DeviceEnum::IdFailed;
    d.instanceId.copy(buffer, d.instanceId.size());
    buffer[d.instanceId.size()] = 0;
    return DeviceEnum::Device;
  }
  void ClosePresentDevices(DeviceListHandle) override { ++listsClosed; }
  DeviceRecord ReadDeviceRecord(DeviceListHandle, std::uint32_t index) override {
    return index < devices.size() ? devices[index].record : DeviceRecord{};
  }

  std::optional<RegistryKey> OpenKey(RegistryKey parent, std::u16string_view path,
                                     KeyOpen) override {
    std::u16string base;
    if (parent != kLocalMachine) {
      auto it = open_.find(parent);
      if (it == open_.end()) return std::nullopt;
      base = it->second + u"\\";
    }
    const std::u16string full = Normalise(base + std::u16string(path));
    if (!keys.count(full)) return std::nullopt;
    ++keysOpened;
    const RegistryKey key = nextKey_++;
    open_[key] = full;
    return key;
  }
  ValueRead QueryValue(RegistryKey key, std::u16string_view name, std::uint8_t* buffer,
                       std::uint32_t& sizeBytes) override {
    auto it = open_.find(key);
    if (it == open_.end()) return ValueRead::Failed;
    valueReads.push_back(it->second + u"|" + std::u16string(name));
    const auto& values = keys[it->second];
    auto v = values.find(Upper(std::u16string(name)));
    if (v == values.end()) return ValueRead::Failed;
    if (v->second.size() > sizeBytes) {
      sizeBytes = static_cast<std::uint32_t>(v->second.size());
      return ValueRead::MoreData;
    }
    std::copy(v->second.begin(), v->second.end(), buffer);
    sizeBytes = static_cast<std::uint32_t>(v->second.size());
    return ValueRead::Ok;
  }
  void CloseKey(RegistryKey key) override {
    if (open_.erase(key)) ++keysClosed;
  }

  // A bridge present at COM<port>, registered as the NT family's drivers do: the device
  // records its port and place, and the registry has one key per id (a second bridge
  // with the same id finds the key taken).
  void AddBridge(const std::u16string& instanceId, const std::u16string& portName,
                 const std::u16string& location = {}) {
    devices.push_back({instanceId, true, DeviceRecord{location, portName}});
    const std::u16string base = u"SYSTEM\\CurrentControlSet\\Enum\\USB\\" + instanceId.substr(4);
    AddKey(u"SYSTEM\\CurrentControlSet");
    AddKey(u"SYSTEM\\CurrentControlSet\\Enum\\USB");
    AddKey(base);
    const std::u16string parameters = Normalise(base + u"\\Device Parameters");
    if (keys[parameters].count(u"PORTNAME") == 0) SetText(parameters, u"PortName", portName);
  }

  static std::u16string Upper(std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
  }
  static std::u16string Normalise(std::u16string s) {
    s = Upper(std::move(s));
    std::u16string out;
    for (char16_t c : s) {
      if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
      out.push_back(c);
    }
    while (!out.empty() && out.back() == u'\\') out.pop_back();
    return out;
  }

 private:
  std::map<RegistryKey, std::u16string> open_;
  RegistryKey nextKey_ = 1;
};

}  // namespace korvane::testing
