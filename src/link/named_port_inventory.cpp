/*
 * Answers device-list and registry calls from a small table in memory, as if one bridge were
 * plugged in at the given COM port. The constructor fills the table with upper-cased key paths and
 * value names. OpenKey resolves a path against its parent and hands out a handle, QueryValue uses
 * that handle to look up data, and CloseKey forgets it. Paths and names must be brought to the
 * same form before they are compared.
 */
#include "link/named_port_inventory.h"

#include <algorithm>

#include "link/port_discovery.h"

namespace korvane {
namespace {

// Key names without regard to case, and without separators at either end.
std::u16string KeyForm(std::u16string_view path) {
  // The upper-casing is the one discovery uses for ids, so an id inside a path matches whichever
  // case the caller wrote it in.
  std::u16string form = BridgeIdForm(path);
  while (!form.empty() && form.back() == u'\\') form.pop_back();
  std::size_t start = 0;
  while (start < form.size() && form[start] == u'\\') ++start;
  return form.substr(start);
}

std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text) {
  // UTF-16 with the low byte first and a two-byte terminator: "COM3" becomes 10 bytes, starting 43
  // 00.
  std::vector<std::uint8_t> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

std::vector<std::uint8_t> AsciiBytes(std::u16string_view text) {
  // Narrows each unit to one byte, which keeps the text intact only while it is ASCII; "COM3"
  // becomes 5 bytes with its terminator.
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

}  // namespace

NamedPortInventory::NamedPortInventory(std::int32_t portNumber) {
  std::u16string portName = u"COM";
  for (const char c : std::to_string(portNumber)) portName.push_back(static_cast<char16_t>(c));
  const std::u16string id(kBridgeInstanceId);
  // The NT family: the device's parameters under its instance id.
  values_.push_back({KeyForm(u"SYSTEM\\CurrentControlSet\\Enum\\" + id + u"\\Device Parameters"),
                     u"PORTNAME", Utf16Bytes(portName)});
  // The 9x family: the driver's key, naming the device below it and the port.
  const std::u16string driverKey = KeyForm(u"Enum\\SLABCR\\guid\\0000");
  values_.push_back({driverKey, u"CRLOWERDEVICEID", AsciiBytes(id)});
  values_.push_back({driverKey, u"PORTNAME", AsciiBytes(portName)});
}

DeviceEnum NamedPortInventory::EnumDevice(DeviceListHandle, std::uint32_t index,
                                          char16_t* buffer, std::uint32_t bufferUnits) {
  if (index > 0) return DeviceEnum::NoMore;
  // Equality fails too, because the terminator needs a unit of its own: the 47-unit id takes a
  // buffer of at least 48.
  if (bufferUnits <= kBridgeInstanceId.size()) return DeviceEnum::IdFailed;
  std::copy(kBridgeInstanceId.begin(), kBridgeInstanceId.end(), buffer);
  buffer[kBridgeInstanceId.size()] = 0;
  return DeviceEnum::Device;
}

std::optional<RegistryKey> NamedPortInventory::OpenKey(RegistryKey parent,
                                                       std::u16string_view path, KeyOpen) {
  std::u16string full;
  // Under the root the path starts empty; any other parent must be a handle still open here.
  if (parent != kLocalMachine) {
    const auto at = open_.find(parent);
    if (at == open_.end()) return std::nullopt;
    full = at->second;
  }
  const std::u16string below = KeyForm(path);
  // An empty path leaves the parent's own path, so it opens the same key again under a new handle.
  if (!below.empty()) full = full.empty() ? below : full + u"\\" + below;
  // A key exists when it holds one of the values or lies on the way to one.
  const bool exists = std::any_of(values_.begin(), values_.end(), [&full](const Value& v) {
    // The separator test keeps a partial name from matching: ENUM\SLAB is no parent of
    // ENUM\SLABCR\GUID\0000, while ENUM\SLABCR is.
    return v.key == full || (v.key.size() > full.size() && v.key.compare(0, full.size(), full) == 0 &&
                             v.key[full.size()] == u'\\');
  });
  if (!exists) return std::nullopt;
  // Each open gets a fresh number, so closing one handle leaves others on the same key usable.
  open_[next_] = full;
  return next_++;
}

ValueRead NamedPortInventory::QueryValue(RegistryKey key, std::u16string_view name,
                                         std::uint8_t* buffer, std::uint32_t& sizeBytes) {
  const auto at = open_.find(key);
  if (at == open_.end()) return ValueRead::Failed;
  const std::u16string wanted = BridgeIdForm(name);
  for (const Value& v : values_) {
    if (v.key != at->second || v.name != wanted) continue;
    const auto size = static_cast<std::uint32_t>(v.data.size());
    // Sizes are in bytes and include the terminator. When the buffer is too small, nothing is
    // copied and sizeBytes tells the caller how much to provide.
    if (size > sizeBytes) {
      sizeBytes = size;
      return ValueRead::MoreData;
    }
    std::copy(v.data.begin(), v.data.end(), buffer);
    sizeBytes = size;
    return ValueRead::Ok;
  }
  // The key is open but holds no value of that name, as with a key that is only on the way to one.
  return ValueRead::Failed;
}

}  // namespace korvane
