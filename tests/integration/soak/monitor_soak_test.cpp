// Ten thousand monitor ticks on the fake clock against a charger that keeps entering
// and leaving update mode, whose bridge is pulled and comes back at either speed. On
// every tick the states follow the last poll and the lamps painted show them; every
// port pulled away is released once, on the tick that finds it gone, and never again;
// descriptors and heap stay flat from the first thousand ticks to the last.
#include <dirent.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "restless_charger.h"
#include "support/recording_host.h"
#include "presenter/korvane_charger_dlg.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count of live heap bytes (its header is not always
// installed beside the compiler; the function is in its run-time library).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace korvane::testing {
namespace {

constexpr int kTicks = 10000;
constexpr int kWarmUpTicks = 1000;
constexpr std::size_t kHeapSlackBytes = 4 * 1024;

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return ::mallinfo2().uordblks;
#endif
}

// The bridge at COM3, answered without keeping anything per call.
class OneBridge final : public DeviceInventory {
 public:
  std::optional<DeviceListHandle> OpenPresentDevices() override { return 1; }
  DeviceEnum EnumDevice(DeviceListHandle, std::uint32_t index, char16_t* buffer, std::uint32_t units) override {
    if (index > 0) return DeviceEnum::NoMore;
    if (kId.size() >= units) return DeviceEnum::IdFailed;
    kId.copy(buffer, kId.size());
    buffer[kId.size()] = 0;
    return DeviceEnum::Device;
  }
  void ClosePresentDevices(DeviceListHandle) override {}
  std::optional<RegistryKey> OpenKey(RegistryKey, std::u16string_view, KeyOpen) override { return 2; }
  ValueRead QueryValue(RegistryKey, std::u16string_view, std::uint8_t* buffer, std::uint32_t& size) override {
    static constexpr std::uint8_t kCom3[] = {'C', 0, 'O', 0, 'M', 0, '3', 0, 0, 0};
    if (size < sizeof kCom3) {
      size = sizeof kCom3;
      return ValueRead::MoreData;
    }
    std::copy(std::begin(kCom3), std::end(kCom3), buffer);
    size = sizeof kCom3;
    return ValueRead::Ok;
  }
  void CloseKey(RegistryKey) override {}

 private:
  static constexpr std::u16string_view kId = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
};

// Collects the first few broken rules, so a fault gives a readable failure rather than
// ten thousand of them.
struct Faults {
  int count = 0;
  std::ostringstream first;
  void Add(int tick, const std::string& what) {
    if (++count <= 5) first << "tick " << tick << ": " << what << "\n";
  }
};

TEST(MonitorSoak, TenThousandTicksAgainstARestlessCharger) {
  FastClock clock;
  RestlessCharger charger(clock, 20240611);
  OneBridge inventory;
  RecordingHost host;
  host.keepHistory = false;  // nothing that grows with the ticks
  CKorvaneChargerDlg dlg(host, charger, clock, inventory);
  ASSERT_TRUE(dlg.OnInitDialog());

  Faults faults;
  std::size_t descriptorsAtWarmUp = 0;
  std::size_t heapAtWarmUp = 0;
  int readyPolls = 0, lostLinks = 0;
  for (int tick = 1; tick <= kTicks; ++tick) {
    if (tick == kWarmUpTicks) {
      descriptorsAtWarmUp = OpenDescriptors();
      heapAtWarmUp = HeapInUse();
    }
    charger.Stir();
    const auto lost = charger.lostHandle;
    charger.lostHandle.reset();
    charger.BeginTick();
    clock.Advance(kMonitorPeriodMs);
    dlg.OnTimer(kMonitorTimerId);

    const UsbUart& u = dlg.uart;
    const ConnectionMonitor& m = dlg.monitor;
    switch (charger.lastPoll) {
      case RestlessCharger::Poll::NotWritten:
        ++lostLinks;
        if (m.usbState != UsbState::Down || m.chargerState != ChargerState::Unknown || u.portOpen != 0) {
          faults.Add(tick, "a poll that could not be written left the link up");
        }
        break;
      case RestlessCharger::Poll::Ready:
        ++readyPolls;
        if (m.chargerState != ChargerState::Ready) faults.Add(tick, "a ready reply left the charger not ready");
        break;
      case RestlessCharger::Poll::NotReady:
        if (m.chargerState != ChargerState::NotReady) faults.Add(tick, "no ready reply, yet the charger counts as ready");
        break;
      case RestlessCharger::Poll::None:
        break;
    }
    if ((u.portOpen == 1) != charger.Held().has_value()) faults.Add(tick, "portOpen and the held port disagree");
    if (lost && charger.Held() == lost) {
      // A tick that polled a pulled port has let go of it; a tick that did not poll
      // (it read the version, or lit the lamp) lets go on the next one.
      if (charger.lastPoll == RestlessCharger::Poll::NotWritten) faults.Add(tick, "the pulled port is still held");
      charger.lostHandle = lost;
    }

    dlg.OnPaint();
    if (host.LampLit(kUsbLamp) != (m.usbState == UsbState::Up) || host.LampLit(kChargerLamp) != (m.chargerState == ChargerState::Ready)) {
      faults.Add(tick, "the lamps do not show the states");
    }
  }

  EXPECT_EQ(faults.count, 0) << faults.first.str();
  EXPECT_EQ(charger.strayCloses, 0);
  EXPECT_EQ(charger.releases + (charger.Held() ? 1 : 0), charger.opens);
  EXPECT_EQ(OpenDescriptors(), descriptorsAtWarmUp);
  EXPECT_LE(HeapInUse(), heapAtWarmUp + kHeapSlackBytes);

  // The run went through what it is meant to: many plugs, losses and ready polls.
  EXPECT_GT(charger.unplugs, 100);
  EXPECT_GT(lostLinks, 50);
  EXPECT_GT(readyPolls, 500);
  std::cout << "    " << kTicks << " ticks: " << charger.opens << " opens, " << charger.unplugs << " unplugs, "
            << lostLinks << " links lost, " << readyPolls << " ready polls, " << host.boxCount
            << " version boxes; heap " << heapAtWarmUp << " -> " << HeapInUse() << " bytes, descriptors "
            << descriptorsAtWarmUp << " -> " << OpenDescriptors() << "\n";
}

}  // namespace
}  // namespace korvane::testing
