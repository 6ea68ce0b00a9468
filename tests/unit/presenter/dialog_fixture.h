// A main window wired to fakes and the recording host.
#pragma once

#include <gtest/gtest.h>

#include "fakes/fake_clock.h"
#include "fakes/fake_inventory.h"
#include "fakes/fake_serial_device.h"
#include "support/recording_host.h"
#include "presenter/korvane_charger_dlg.h"

namespace korvane::testing {

class WindowTest : public ::testing::Test {
 protected:
  // Starts the window and forgets what start-up did, so each test sees only its own calls.
  void Start() {
    ASSERT_TRUE(dlg.OnInitDialog());
    host.calls.clear();
  }

  FakeClock clock;
  FakeSerialDevice device{clock};
  FakeInventory inventory;
  RecordingHost host;
  CKorvaneChargerDlg dlg{host, device, clock, inventory};
};

// The window's state after a call, and the calls in order with their arguments.
using DialogTest = WindowTest;
using SequenceTest = WindowTest;

}  // namespace korvane::testing
