// A main window wired to fakes, with the host a test chooses: the shared fake, or the
// recorder that keeps every call in order.
#pragma once

#include <gtest/gtest.h>

#include "fakes/fake_clock.h"
#include "fakes/fake_dialog_host.h"
#include "fakes/fake_inventory.h"
#include "fakes/fake_serial_device.h"
#include "ui/korvane_charger_dlg.h"
#include "unit/ui/sequence_host.h"

namespace korvane::testing {

template <class Host>
class WindowTest : public ::testing::Test {
 protected:
  // Starts the window and forgets what start-up did, so each test sees only its own calls.
  void Start() {
    ASSERT_TRUE(dlg.OnInitDialog());
    if constexpr (requires { host.events; }) {
      host.events.clear();
    } else {
      host.calls.clear();
    }
  }

  FakeClock clock;
  FakeSerialDevice device{clock};
  FakeInventory inventory;
  Host host;
  CKorvaneChargerDlg dlg{host, device, clock, inventory};
};

using DialogTest = WindowTest<FakeDialogHost>;
using SequenceTest = WindowTest<SequenceHost>;

}  // namespace korvane::testing
