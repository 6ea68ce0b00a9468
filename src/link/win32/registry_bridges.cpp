/*
 * Collects the present devices that are bridges and finds a port number for each. Present works in
 * two passes: the first walks the device list and takes the port from each device's own record,
 * the second groups the bridges by instance id and turns to the registry, through IdPortNumber on
 * the NT family or LegacyPortNumbers on the 9x one. Port names from either pass are parsed by
 * PortNumberOf. Keys and the device list are held in Scoped, so early returns and loop exits give
 * them back.
 */
#include "link/win32/registry_bridges.h"

#include "link/bridge_discovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace korvane {
namespace {

constexpr std::u16string_view kUsbPrefix = u"USB\\";
constexpr std::u16string_view kControlSetKey = u"SYSTEM\\CurrentControlSet\\";
constexpr std::u16string_view kUsbEnumKey = u"Enum\\USB\\";
constexpr std::u16string_view kDeviceParametersKey = u"\\Device Parameters\\";
constexpr std::u16string_view kPortNameValue = u"PortName";
constexpr std::u16string_view kLegacyLowerIdValue = u"CRLowerDeviceID";
constexpr std::u16string_view kLegacyPortNameValue = u"Portname";
constexpr std::uint32_t kValueBufferBytes = 100;
// A driver's id longer than this cannot be the bridge's; the buffer grows no further.
constexpr std::uint32_t kLargestLegacyValueBytes = 64 * 1024;

// Gives a key or a device list back to the inventory on every path out of the scope
// that opened it.
template <typename Handle, void (DeviceInventory::*Release)(Handle)>
class Scoped {
 public:
  Scoped(DeviceInventory& inventory, std::optional<Handle> handle)
      : inventory_(inventory), handle_(handle) {}
  ~Scoped() {
    if (handle_) (inventory_.*Release)(*handle_);
  }
  // A copy would give the same handle back twice.
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  explicit operator bool() const { return handle_.has_value(); }
  // Call only after the bool test has passed: a failed open leaves no handle to return.
  Handle get() const { return *handle_; }

 private:
  DeviceInventory& inventory_;
  std::optional<Handle> handle_;
};

using ScopedKey = Scoped<RegistryKey, &DeviceInventory::CloseKey>;
using ScopedDeviceList = Scoped<DeviceListHandle, &DeviceInventory::ClosePresentDevices>;

// Takes the first three characters as the prefix without checking them and stops at the first
// non-digit: COM12 gives 12, and a name of three characters or fewer gives 0.
template <typename Char>
std::int32_t PortNumberOf(const Char* name, std::size_t length) {
  std::int32_t number = 0;
  for (std::size_t i = 3; i < length && name[i] >= '0' && name[i] <= '9'; ++i) {
    // Saturate instead of overflowing on an absurdly long run of digits.
    if (number > (INT32_MAX - 9) / 10) return INT32_MAX;
    // number is at most 214748363 here, so the largest result is 2147483639, which still fits.
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// A registry text value as stored: little-endian UTF-16 code units up to the first
// terminator.
std::u16string Utf16Value(const std::vector<std::uint8_t>& buffer, std::uint32_t size) {
  std::u16string text;
  // The caller has checked that size does not exceed the buffer. An odd last byte is left out,
  // since it makes no whole unit.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// The view points into the buffer, so it is good only until the buffer is written or resized
// again.
std::string_view ByteValue(const std::vector<std::uint8_t>& buffer, std::uint32_t size) {
  const auto* text = reinterpret_cast<const char*>(buffer.data());
  for (std::uint32_t i = 0; i < size; ++i) {
    if (text[i] == 0) return {text, i};
  }
  return {text, size};
}

// Pads the index to at least four digits: 7 gives Enum\SLABCR\guid\0007.
std::u16string LegacyKeyPath(std::uint32_t index) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.4u", index);
  std::u16string path = u"Enum\\SLABCR\\guid\\";
  for (const char* p = digits; *p != 0; ++p) path.push_back(static_cast<char16_t>(*p));
  return path;
}

}  // namespace

std::int32_t PortNumberFromName(std::u16string_view name) {
  return PortNumberOf(name.data(), name.size());
}

BridgeScan RegistryBridges::Present() {
  BridgeScan scan;
  // The NT family reads the registry's root keys first: without them no port can be
  // found, and the devices are not scanned.
  std::optional<ScopedKey> controlSet;
  // Declared out here because the second pass still reads through usbEnum after the scan. Being
  // declared last, it is closed before its parent controlSet.
  std::optional<ScopedKey> usbEnum;
  if (records_ == PortRecords::NtFamily) {
    controlSet.emplace(inventory_, inventory_.OpenKey(DeviceInventory::kLocalMachine, kControlSetKey,
                                                      KeyOpen::ReadAccess));
    if (!*controlSet) return scan;
    usbEnum.emplace(inventory_, inventory_.OpenKey(controlSet->get(), kUsbEnumKey, KeyOpen::Plain));
    if (!*usbEnum) return scan;
  }

  {
    // The enclosing block closes the device list before the registry lookups of the second pass
    // begin.
    ScopedDeviceList list(inventory_, inventory_.OpenPresentDevices());
    if (!list) {
      scan.problem = BridgeScanProblem::DeviceListUnavailable;
      return scan;
    }
    char16_t buffer[DeviceInventory::kInstanceIdUnits];
    for (std::uint32_t index = 0;; ++index) {
      buffer[0] = 0;
      const DeviceEnum found =
          inventory_.EnumDevice(list.get(), index, buffer, DeviceInventory::kInstanceIdUnits);
      if (found == DeviceEnum::NoMore) break;
      if (found == DeviceEnum::IdFailed) {
        // The bridges found before this device stay in the scan and still go through the second
        // pass.
        scan.problem = BridgeScanProblem::InstanceIdUnreadable;
        break;
      }
      buffer[DeviceInventory::kInstanceIdUnits - 1] = 0;  // never trust the terminator
      std::u16string id = BridgeIdForm(buffer);
      if (!IsBridgeInstanceId(id)) continue;
      DeviceRecord record = inventory_.ReadDeviceRecord(list.get(), index);
      Bridge bridge{std::move(id), std::move(record.location), {}};
      if (!record.portName.empty()) bridge.port.comNumber = PortNumberFromName(record.portName);
      scan.bridges.push_back(std::move(bridge));
    }
  }

  // These pointers lead into scan.bridges, so nothing may be added to or removed from that vector
  // while the map is in use.
  std::map<std::u16string, std::vector<Bridge*>> byId;
  for (Bridge& bridge : scan.bridges) byId[bridge.instanceId].push_back(&bridge);
  if (records_ == PortRecords::NtFamily) {
    // A system that keeps no record of the device's own port still records it under the
    // id, which names one bridge alone when no other bridge shares it.
    for (auto& [id, sharing] : byId) {
      if (sharing.size() == 1 && sharing[0]->port.comNumber == kNoPort) {
        sharing[0]->port.comNumber = IdPortNumber(usbEnum->get(), id);
      }
    }
  } else {
    // The driver keys decide here: a number taken from the device's own record is overwritten,
    // with kNoPort when no key is left for the bridge.
    for (auto& [id, sharing] : byId) {
      const std::vector<std::int32_t> ports = LegacyPortNumbers(id);
      // Ports 3, 5 and 7 for two bridges skip one and give 5 and 7. One port for two bridges skips
      // none, so the first gets it and the second gets kNoPort.
      const std::size_t skipped = ports.size() > sharing.size() ? ports.size() - sharing.size() : 0;
      for (std::size_t i = 0; i < sharing.size(); ++i) {
        sharing[i]->port.comNumber = skipped + i < ports.size() ? ports[skipped + i] : kNoPort;
      }
    }
  }
  return scan;
}

std::int32_t RegistryBridges::IdPortNumber(RegistryKey usbEnum, std::u16string_view id) {
  // Without this check, substr would throw on an id shorter than the prefix.
  if (id.size() < kUsbPrefix.size()) return kNoPort;
  // The instance id without its "USB\" prefix names the device's key.
  const std::u16string deviceKeyPath =
      std::u16string(id.substr(kUsbPrefix.size())) + std::u16string(kDeviceParametersKey);
  ScopedKey device(inventory_, inventory_.OpenKey(usbEnum, deviceKeyPath, KeyOpen::Plain));
  if (!device) return kNoPort;

  std::vector<std::uint8_t> buffer(kValueBufferBytes);
  std::uint32_t size = kValueBufferBytes;
  // There is no second try with a larger buffer: a value that does not fit in kValueBufferBytes
  // counts as no port.
  if (inventory_.QueryValue(device.get(), kPortNameValue, buffer.data(), size) != ValueRead::Ok ||
      size > kValueBufferBytes) {
    return kNoPort;
  }
  return PortNumberFromName(Utf16Value(buffer, size));
}

std::vector<std::int32_t> RegistryBridges::LegacyPortNumbers(std::u16string_view id) {
  std::vector<std::int32_t> ports;
  std::vector<std::uint8_t> buffer(kValueBufferBytes);
  // The keys are read by number from 0000 up, and the first that does not open ends the walk, so
  // keys after a gap are not seen.
  for (std::uint32_t index = 0;; ++index) {
    ScopedKey key(inventory_, inventory_.OpenKey(DeviceInventory::kLocalMachine,
                                                 LegacyKeyPath(index), KeyOpen::Plain));
    if (!key) break;

    // size goes in as the room available and comes back as the bytes stored or needed, so it is
    // set anew before each query.
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    ValueRead read = inventory_.QueryValue(key.get(), kLegacyLowerIdValue, buffer.data(), size);
    if (read == ValueRead::MoreData && size <= kLargestLegacyValueBytes) {
      // The driver's id did not fit: grow to the size asked for and read the same key again.
      buffer.resize(std::max<std::size_t>(size, buffer.size()));
      // The buffer never shrinks and is kept for the following keys, so size has to state its
      // whole length.
      size = static_cast<std::uint32_t>(buffer.size());
      read = inventory_.QueryValue(key.get(), kLegacyLowerIdValue, buffer.data(), size);
    }
    // A key whose lower id cannot be read is passed over; it does not end the walk.
    if (read != ValueRead::Ok || size > buffer.size()) continue;

    const std::string_view lowerId = ByteValue(buffer, size);
    const bool same = lowerId.size() == id.size() &&
                      std::equal(lowerId.begin(), lowerId.end(), id.begin(),
                                 [](char a, char16_t b) {
                                   // The step through unsigned char prevents sign extension: where
                                   // char is signed, byte 0xE9 would otherwise become 0xFFE9 and
                                   // not match 0x00E9.
                                   return static_cast<char16_t>(static_cast<unsigned char>(a)) == b;
                                 });
    if (!same) continue;

    // Reading the port name overwrites the buffer lowerId points into, which is fine only because
    // the comparison is finished.
    size = static_cast<std::uint32_t>(buffer.size());
    // A matching key without a readable port name adds nothing, so it takes no turn when Present
    // deals out the ports.
    if (inventory_.QueryValue(key.get(), kLegacyPortNameValue, buffer.data(), size) ==
            ValueRead::Ok &&
        size <= buffer.size()) {
      const std::string_view name = ByteValue(buffer, size);
      ports.push_back(PortNumberOf(name.data(), name.size()));
    }
  }
  return ports;
}

}  // namespace korvane
