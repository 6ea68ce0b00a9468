// A Windows machine for doctor's checks, held in memory: the device list and registry
// (FakeInventory), each device's driver state, and a port that opens or not and a
// charger that answers or not.
#pragma once

#include <map>
#include <string>

#include "diagnosis/win32/windows_checks.h"
#include "fakes/fake_inventory.h"

namespace korvane::testing {

inline constexpr char16_t kBridge[] = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";

class FakeNodes final : public DeviceNodes {
 public:
  std::map<std::u16string, DeviceNodeStatus> status;  // by upper-cased instance id
  std::optional<DeviceNodeStatus> StatusOf(std::u16string_view instanceId) override {
    const auto it = status.find(std::u16string(instanceId));
    if (it == status.end()) return std::nullopt;
    return it->second;
  }
};

class FakePorts final : public PortProbe {
 public:
  PortOpening opening = PortOpening::Opens;
  ChargerPollResult poll{ChargerPollResult::Outcome::Ready, 19200, {0xD1, 0x00}};
  std::vector<std::int32_t> opened, polled;
  PortOpening TryOpen(std::int32_t number) override {
    opened.push_back(number);
    return opening;
  }
  ChargerPollResult Poll(std::int32_t number) override {
    polled.push_back(number);
    return poll;
  }
};

struct FakeMachine {
  FakeInventory inventory;
  FakeNodes nodes;
  FakePorts ports;
  WindowsMachine View() { return {inventory, nodes, PortRecords::NtFamily}; }
};

}  // namespace korvane::testing
