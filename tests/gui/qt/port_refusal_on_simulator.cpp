// The real window, wired as the desktop program wires it, over the simulator's bridge
// while another program holds the port: one box naming the holder and the fix however
// many ticks go by, then the window goes on as usual once the port is free.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "box_answerer.h"
#include "diagnosis/explained_serial_device.h"
#include "link/posix/linux_bridges.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "link/usb_uart.h"
#include "support/sim_process.h"
#include "presenter/layout.h"
#include "shells/qt/desktop_window.h"

namespace korvane::testing {
namespace {


TEST(PortRefusalOnSimulator, HolderIsNamedInOneBoxThenTheWindowGoesOn) {
  SimProcess sim{{"--quiet"}};
  const auto path = sim.ReadLine();
  ASSERT_TRUE(path.has_value()) << sim.Log();
  const std::filesystem::path emptySys = sim.DevicesDir().parent_path() / "sys";
  std::filesystem::create_directories(emptySys);
  LinuxBridges bridges(LinuxBridgeRoots{emptySys, "/dev", sim.DevicesDir()});

  // Another program (this test) holds the port as an updater does.
  PosixSerialDevice holderPort;
  const PortHandle held = holderPort.Open(BridgePort{kNoPort, *path, true});
  ASSERT_NE(held, kInvalidPort);

  PosixSerialDevice port;
  ExplainedSerialDevice device(port);
  PosixClock clock;
  DesktopWindow window(device, clock, bridges);
  device.SetMessages(&window.Host());
  window.Host().urlOpener = [](const QUrl&) {};

  BoxAnswerer boxes;
  boxes.Start();
  window.Start();
  window.Host().SetTimer(kMonitorTimerId, 20);  // many refused ticks in little time

  QTest::qWait(1500);
  ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QStringLiteral(" / ")).toStdString();
  const std::string pid = std::to_string(::getpid());
  const std::string text = boxes.texts[0].toStdString();
  EXPECT_EQ(text.rfind(*path + " is held by another program: pid " + pid + " (", 0), 0u) << text;
  // The holder is named; no command to end it by number is given.
  EXPECT_NE(text.find("Close that program, then try again"), std::string::npos) << text;
  EXPECT_EQ(text.find("kill"), std::string::npos) << text;
  EXPECT_EQ(window.Widget().Controls().Lamp(kUsbLamp), LampPicture::Unlit);

  holderPort.Close(held);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window.Widget().Controls().Lamp(kUsbLamp) == LampPicture::Lit; }, 5000));
  EXPECT_EQ(boxes.texts.size(), 1);
  boxes.Stop();
  window.Host().StopTimers();
}

}  // namespace
}  // namespace korvane::testing
