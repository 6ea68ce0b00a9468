#include "link/posix/snapshot_inventory.h"

#include <algorithm>
#include <cstring>

namespace korvane {
namespace {

constexpr std::u16string_view kPortNameValue = u"PORTNAME";
const std::vector<std::u16string> kEnumUsbKey = {u"SYSTEM", u"CURRENTCONTROLSET", u"ENUM", u"USB"};

// Splits a key path at its separators and upper-cases it, so that "Enum\USB\" and
// "enum\usb" name the same key, as in the registry.
void AppendKeyPath(std::u16string_view path, std::vector<std::u16string>& out) {
  std::u16string name;
  for (const char16_t c : path) {
    if (c == u'\\') {
      if (!name.empty()) out.push_back(std::move(name));
      name.clear();
      continue;
    }
    name.push_back((c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c);
  }
  if (!name.empty()) out.push_back(std::move(name));
}

bool StartsWith(const std::vector<std::u16string>& whole, const std::vector<std::u16string>& part) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

std::u16string PortName(int number) {
  std::u16string text = u"COM";
  for (const char c : std::to_string(number)) text.push_back(static_cast<char16_t>(c));
  return text;
}

bool UsableId(const std::u16string& id) {
  return !id.empty() && id.size() < DeviceInventory::kInstanceIdUnits &&
         std::none_of(id.begin(), id.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

std::shared_ptr<const SnapshotInventory::Snapshot> SnapshotInventory::TakeSnapshot() {
  auto snapshot = std::make_shared<Snapshot>();
  int nextNumber = 1;
  for (ListedDevice& device : Scan()) {
    // An id that Windows could not have given (empty, too long, control characters)
    // cannot be listed faithfully; such a device is left out rather than cut short.
    if (!UsableId(device.instanceId)) continue;
    KeyPath keyPath{u"SYSTEM", u"CURRENTCONTROLSET", u"ENUM"};
    AppendKeyPath(device.instanceId, keyPath);
    keyPath.push_back(u"DEVICE PARAMETERS");
    snapshot->numbers.push_back(device.port ? nextNumber++ : 0);
    snapshot->keyPaths.push_back(std::move(keyPath));
    snapshot->devices.push_back(std::move(device));
  }
  latest_ = snapshot;
  return snapshot;
}

const SnapshotInventory::Snapshot& SnapshotInventory::Latest() {
  if (!latest_) TakeSnapshot();
  return *latest_;
}

std::optional<DeviceListHandle> SnapshotInventory::OpenPresentDevices() {
  const DeviceListHandle handle = NextHandle();
  lists_[handle] = TakeSnapshot();
  return handle;
}

DeviceEnum SnapshotInventory::EnumDevice(DeviceListHandle list, std::uint32_t index,
                                         char16_t* buffer, std::uint32_t bufferUnits) {
  const auto it = lists_.find(list);
  if (it == lists_.end() || index >= it->second->devices.size()) return DeviceEnum::NoMore;
  const std::u16string& id = it->second->devices[index].instanceId;
  if (buffer == nullptr || id.size() >= bufferUnits) return DeviceEnum::IdFailed;
  std::copy(id.begin(), id.end(), buffer);
  buffer[id.size()] = 0;
  return DeviceEnum::Device;
}

void SnapshotInventory::ClosePresentDevices(DeviceListHandle list) { lists_.erase(list); }

DeviceRecord SnapshotInventory::ReadDeviceRecord(DeviceListHandle list, std::uint32_t index) {
  const auto it = lists_.find(list);
  if (it == lists_.end() || index >= it->second->devices.size()) return {};
  const int number = it->second->numbers[index];
  return {it->second->devices[index].location, number > 0 ? PortName(number) : std::u16string()};
}

bool SnapshotInventory::KeyExists(const KeyPath& path) {
  if (StartsWith(kEnumUsbKey, path)) return true;  // present even with no USB device
  const Snapshot& snapshot = Latest();
  return std::any_of(snapshot.keyPaths.begin(), snapshot.keyPaths.end(),
                     [&](const KeyPath& device) { return StartsWith(device, path); });
}

std::optional<RegistryKey> SnapshotInventory::OpenKey(RegistryKey parent, std::u16string_view path,
                                                      KeyOpen /*how: the view is read-only*/) {
  KeyPath full;
  if (parent != kLocalMachine) {
    const auto it = keys_.find(parent);
    if (it == keys_.end()) return std::nullopt;
    full = it->second;
  }
  AppendKeyPath(path, full);
  if (!KeyExists(full)) return std::nullopt;
  const RegistryKey key = NextHandle();
  keys_[key] = std::move(full);
  return key;
}

ValueRead SnapshotInventory::QueryValue(RegistryKey key, std::u16string_view name,
                                        std::uint8_t* buffer, std::uint32_t& sizeBytes) {
  const auto it = keys_.find(key);
  if (it == keys_.end()) return ValueRead::Failed;
  KeyPath valueName;
  AppendKeyPath(name, valueName);
  if (valueName.size() != 1 || valueName[0] != kPortNameValue) return ValueRead::Failed;

  const Snapshot& snapshot = Latest();
  for (std::size_t i = 0; i < snapshot.devices.size(); ++i) {
    if (snapshot.keyPaths[i] != it->second) continue;
    // The first device with this id owns the key, as a registry has only one.
    if (snapshot.numbers[i] == 0) return ValueRead::Failed;
    std::u16string text = PortName(snapshot.numbers[i]);
    text.push_back(u'\0');  // stored with its terminator, as REG_SZ values are
    const auto needed = static_cast<std::uint32_t>(text.size() * sizeof(char16_t));
    if (buffer == nullptr || sizeBytes < needed) {
      sizeBytes = needed;
      return ValueRead::MoreData;
    }
    std::memcpy(buffer, text.data(), needed);
    sizeBytes = needed;
    return ValueRead::Ok;
  }
  return ValueRead::Failed;
}

void SnapshotInventory::CloseKey(RegistryKey key) { keys_.erase(key); }

std::optional<PortNode> SnapshotInventory::DevicePathFor(int number) {
  const Snapshot& snapshot = Latest();
  for (std::size_t i = 0; i < snapshot.devices.size(); ++i) {
    if (number > 0 && snapshot.numbers[i] == number) return snapshot.devices[i].port;
  }
  return std::nullopt;
}

}  // namespace korvane
