// A main window wired to fakes, with a charger played on the fake serial line, for the
// monitor and firmware update tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fakes/call_log.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_inventory.h"
#include "fakes/fake_serial_device.h"
#include "fakes/played_charger.h"
#include "support/enum_value.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"
#include "presenter/korvane_charger_dlg.h"

namespace korvane::testing {

class ChargerWindowFixture : public ::testing::Test {
 protected:
  ChargerWindowFixture() { dlg.indicatorArea = kIndicatorArea; }

  // The port as Connect leaves it after a successful open.
  void OpenPort() {
    device.isOpen = true;
    dlg.uart.portHandle = FakeSerialDevice::kHandle;
    dlg.uart.portOpen = 1;
  }
  void SetStates(UsbState usb, ChargerState chargerState, std::int32_t pending = 0) {
    dlg.monitor.usbState = usb;
    dlg.monitor.chargerState = chargerState;
    dlg.monitor.versionPending = pending;
  }
  // The same with the states' numbers, as the tables of cases list them.
  void SetStates(std::int32_t usb, std::int32_t chargerState, std::int32_t pending = 0) {
    SetStates(static_cast<UsbState>(usb), static_cast<ChargerState>(chargerState), pending);
  }
  // The calls of the log that start with one of the prefixes, in order.
  std::vector<std::string> Calls(std::initializer_list<std::string> prefixes) const {
    std::vector<std::string> out;
    for (const auto& call : log.calls)
      for (const auto& p : prefixes)
        if (call.rfind(p, 0) == 0) {
          out.push_back(call);
          break;
        }
    return out;
  }

  CallLog log;
  FakeClock clock{&log};
  RecordingHost host{&log};
  FakeSerialDevice device{clock, &log};
  FakeInventory inventory;
  CKorvaneChargerDlg dlg{host, device, clock, inventory};
  PlayedCharger charger;
};

}  // namespace korvane::testing
