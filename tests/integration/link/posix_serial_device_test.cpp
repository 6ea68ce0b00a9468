/*
 * Drives PosixSerialDevice over a pseudo-terminal: the device opens the slave by path, while the
 * test plays the charger on the master and looks at the same tty through a slave descriptor of its
 * own. Tests that move bytes connect through OpenAt(), which sets the line before the first
 * transfer. Failure shows in the results, as kInvalidPort, as false, or as a Transfer that is not
 * finished but still counts the bytes moved. Besides transfers, the tests cover settings, time
 * limits, and who may open a port while it is held.
 */
#include "link/posix/posix_serial_device.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "link/posix/termios_settings.h"
#include "pty_pair.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

// CPU time this thread has used, to tell a wait in the kernel from a spinning one.
std::chrono::microseconds ThreadCpuTime() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  // Seconds and microseconds are added up apart, so no carry is needed: 1.7 s of user and 0.6 s of
  // system time give 1 s plus 1,300,000 us, which is 2.3 s.
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

class PosixSerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
  }

  // The false asks for no check of the node's owner.
  BridgePort Node() const { return {kNoPort, pty.path(), false}; }
  PortHandle OpenCom1() { return device.Open(Node()); }

  // Opens and sets the line as the link does on connecting.
  PortHandle OpenAt(std::uint32_t baud) {
    const PortHandle port = OpenCom1();
    LineSettings s;
    // A failed open is passed on as kInvalidPort. Callers must test for it, since a helper that
    // returns a value cannot end their test.
    if (port == kInvalidPort || !device.GetSettings(port, s)) return port;
    s.baudRate = baud;
    s.byteSize = 8;
    s.parity = kNoParity;
    s.stopBits = kOneStopBit;
    EXPECT_TRUE(device.SetSettings(port, s));
    return port;
  }

  // Declared before device and so destroyed after it: the tty is still there when device goes.
  PtyPair pty;
  PosixSerialDevice device;
};

// A port is opened by its node alone: a COM number means nothing on Linux.
TEST_F(PosixSerialDeviceTest, OnlyANodeNamesAPort) {
  EXPECT_EQ(device.Open(BridgePort{1, {}, false}), kInvalidPort);
  EXPECT_EQ(device.Open(BridgePort{}), kInvalidPort);
  const PortHandle port = device.Open(Node());
  EXPECT_NE(port, kInvalidPort);
  device.Close(port);
}

TEST_F(PosixSerialDeviceTest, SettingsWrittenAreSeenOnTheLine) {
  // Settings that raw mode leaves alone must survive the link's write of the four.
  termios before = pty.SlaveSettings();
  before.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  // VEOF is normally 0x04, so finding 0x07 later shows that the control characters were carried
  // over and not reset.
  before.c_cc[VEOF] = 0x07;
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &before), 0);

  const PortHandle port = OpenCom1();
  ASSERT_NE(port, kInvalidPort);
  LineSettings read;
  ASSERT_TRUE(device.GetSettings(port, read));

  // Both rounds start from the settings read at the beginning, and the second one changes a line
  // that is already raw.
  for (const std::uint32_t baud : {19200u, 1200u}) {
    LineSettings wanted = read;
    wanted.baudRate = baud;
    wanted.byteSize = 8;
    wanted.parity = kNoParity;
    wanted.stopBits = kOneStopBit;
    ASSERT_TRUE(device.SetSettings(port, wanted));

    // Settings belong to the tty and not to a descriptor, so the test's own slave shows what the
    // device has written.
    const termios line = pty.SlaveSettings();
    EXPECT_EQ(::cfgetospeed(&line), baud == 19200 ? B19200 : B1200);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & PARENB, 0u);
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u) << "the line must be raw";
    EXPECT_EQ(line.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(line.c_cflag & HUPCL, 0u);
    EXPECT_EQ(line.c_cc[VEOF], 0x07);

    LineSettings back;
    ASSERT_TRUE(device.GetSettings(port, back));
    EXPECT_EQ(back.baudRate, baud);
    EXPECT_EQ(back.byteSize, 8);
    EXPECT_EQ(back.parity, kNoParity);
    EXPECT_EQ(back.stopBits, kOneStopBit);
  }
}

TEST_F(PosixSerialDeviceTest, SettingsTheLineCannotTakeAreRefused) {
  const PortHandle port = OpenAt(19200);
  ASSERT_NE(port, kInvalidPort);
  LineSettings read;
  ASSERT_TRUE(device.GetSettings(port, read));
  struct Case {
    const char* what;
    std::uint32_t baud;
    std::uint8_t byteSize, parity, stopBits;
  };
  // Each row has one bad value among good ones, so a refusal can be put down to that value. 12345
  // has no speed constant in termios.
  const Case cases[] = {
      {"odd speed", 12345, 8, kNoParity, kOneStopBit},
      {"nine data bits", 19200, 9, kNoParity, kOneStopBit},
      {"unknown parity", 19200, 8, 7, kOneStopBit},
      {"one and a half stop bits", 19200, 8, kNoParity, 1},
  };
  for (const Case& c : cases) {
    LineSettings s = read;
    s.baudRate = c.baud;
    s.byteSize = c.byteSize;
    s.parity = c.parity;
    s.stopBits = c.stopBits;
    EXPECT_FALSE(device.SetSettings(port, s)) << c.what;
    const termios line = pty.SlaveSettings();
    // A refused write must leave the line as OpenAt() set it. The 12345 row is the one that asks
    // for another speed.
    EXPECT_EQ(::cfgetospeed(&line), B19200) << c.what;
  }
}

TEST_F(PosixSerialDeviceTest, ReadReturnsExactlyTheBytesAskedFor) {
  const PortHandle port = OpenAt(19200);
  ASSERT_NE(port, kInvalidPort);
  // Seven bytes wait and five are read, so 6 and 7 must stay queued for the next Read.
  pty.Send({1, 2, 3, 4, 5, 6, 7});
  std::uint8_t got[8] = {};
  Transfer t = device.Read(port, got, 5, 2000);
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(t.count, 5u);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  t = device.Read(port, got, 2, 2000);
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 2), (std::vector<std::uint8_t>{6, 7}));

  // A reply that comes in pieces is gathered until it is whole.
  std::thread charger([&] {
    pty.Send({0xD1});
    // The gap is long enough for a Read that returns whatever has arrived to come back with one
    // byte instead of three.
    std::this_thread::sleep_for(50ms);
    pty.Send({0xD2, 0xD3});
  });
  t = device.Read(port, got, 3, 5000);
  // Joined before the checks, because destroying a thread that was not joined ends the program.
  charger.join();
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(t.count, 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 3), (std::vector<std::uint8_t>{0xD1, 0xD2, 0xD3}));
}

TEST_F(PosixSerialDeviceTest, ReadThatIsNotCompleteInTimeIsAbandonedWithoutSpinning) {
  const PortHandle port = OpenAt(19200);
  ASSERT_NE(port, kInvalidPort);
  // One byte of the two wanted, then silence: the time-out must still report and keep that byte.
  pty.Send({0xD0});
  std::uint8_t got[2] = {};
  const auto cpuBefore = ThreadCpuTime();
  const Transfer t = device.Read(port, got, 2, 300);
  const auto cpuUsed = ThreadCpuTime() - cpuBefore;
  EXPECT_FALSE(t.finished);
  EXPECT_EQ(t.count, 1u);
  EXPECT_EQ(got[0], 0xD0);
  // A busy loop would burn the whole 300 ms; a wait in the kernel burns next to nothing.
  EXPECT_LT(cpuUsed, 150ms);
}

TEST_F(PosixSerialDeviceTest, WrittenBytesReachTheCharger) {
  const PortHandle port = OpenAt(19200);
  ASSERT_NE(port, kInvalidPort);
  // 0x0A tells whether output is raw. A line that turns it into 0x0D 0x0A would deliver 55 00 0D
  // 0A as the first four bytes.
  const std::uint8_t block[] = {0x55, 0x00, 0x0A, 0xFF};
  const Transfer t = device.Write(port, block, 4, WriteStyle::Overlapped);
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(t.count, 4u);
  EXPECT_EQ(pty.Receive(4), (std::vector<std::uint8_t>{0x55, 0x00, 0x0A, 0xFF}));
}

TEST_F(PosixSerialDeviceTest, WriteTheLineDoesNotTakeFailsInsteadOfHanging) {
  // Nobody reads the master, so the pty's buffer fills up. At this speed the bound is
  // about two and a half seconds for the block below.
  const PortHandle port = OpenAt(2000000);
  ASSERT_NE(port, kInvalidPort);
  // 131072 bytes at 10 bits each need about 0.66 s at this speed, so running into the bound means
  // the line has stalled, not that it is slow.
  const std::vector<std::uint8_t> block(128 * 1024, 0xAA);
  const Transfer t = device.Write(port, block.data(), static_cast<std::uint32_t>(block.size()),
                                  WriteStyle::Overlapped);
  EXPECT_FALSE(t.finished);
  EXPECT_LT(t.count, block.size()) << "the pty took the whole block; make it larger";
}

TEST_F(PosixSerialDeviceTest, SecondOpenOfAHeldPortFailsUntilItIsClosed) {
  const PortHandle first = OpenCom1();
  ASSERT_NE(first, kInvalidPort);
  EXPECT_EQ(OpenCom1(), kInvalidPort);  // the same program: the lock, whoever runs it
  PosixSerialDevice other;
  EXPECT_EQ(other.Open(Node()), kInvalidPort);  // another holder
  device.Close(first);
  // The same object was refused a moment ago, so this also shows that a failed open leaves nothing
  // behind to block the next.
  const PortHandle again = other.Open(Node());
  EXPECT_NE(again, kInvalidPort);
  other.Close(again);
}

// errno of an open of `path` by an unprivileged user, 0 when it opened; -1 when this
// process cannot become that user.
int OpenAsNobody(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, as the right to change it is lost with the user id. 255 stands for a
    // failed change and lies above the errno values of Linux.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::_exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  // The status is read only after a normal exit; a child ended by a signal counts as -1 too.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  // An exit status holds 8 bits, enough for errno values such as EBUSY, which is 16.
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

TEST_F(PosixSerialDeviceTest, HeldPortIsClosedToOtherUsersProgramsAndFreedOnClose) {
  // Opens the permission bits to all users, so that a later refusal comes from the exclusive mode
  // and not from the file mode.
  ASSERT_EQ(::chmod(pty.path().c_str(), 0666), 0);
  // Tried while the port is free: without the right to change user the answer is -1, and an EBUSY
  // below would prove nothing.
  if (OpenAsNobody(pty.path()) != 0) GTEST_SKIP() << "cannot open the pty as another user here";
  const PortHandle port = OpenCom1();
  ASSERT_NE(port, kInvalidPort);
  // Exclusive mode does not hold back a process with administrator rights, which is why the
  // attempt is made as an ordinary user.
  EXPECT_EQ(OpenAsNobody(pty.path()), EBUSY);
  device.Close(port);
  EXPECT_EQ(OpenAsNobody(pty.path()), 0) << "the exclusive mode must end with the port";
}

TEST_F(PosixSerialDeviceTest, ChargerSideGoneFailsWritesAndReadsAtOnce) {
  const PortHandle port = OpenAt(19200);
  ASSERT_NE(port, kInvalidPort);
  // Hangs up the line before both transfers, while the port itself stays open.
  pty.CloseMaster();

  const std::uint8_t poll = 0x5A;
  EXPECT_FALSE(device.Write(port, &poll, 1, WriteStyle::Overlapped).finished);

  std::uint8_t got[2] = {};
  const auto start = std::chrono::steady_clock::now();
  const Transfer t = device.Read(port, got, 2, 60000);
  EXPECT_FALSE(t.finished);
  EXPECT_EQ(t.count, 0u);
  // Far below the read's own time-out: the hang-up ended it, not the clock.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST_F(PosixSerialDeviceTest, PurgeDropsInputThatArrivedBefore) {
  const PortHandle port = OpenAt(19200);
  ASSERT_NE(port, kInvalidPort);
  pty.Send({0xEE, 0xEF});
  // Waits until the bytes are in the tty's input queue. A purge that ran earlier would miss them,
  // and they would turn up in the read below.
  ASSERT_TRUE(pty.InputPending());
  device.Purge(port, kPurgeRxClear);

  std::uint8_t got[1] = {};
  EXPECT_FALSE(device.Read(port, got, 1, 200).finished);
  // Only old input may be lost: a byte sent after the purge has to arrive as usual.
  pty.Send({0x42});
  const Transfer t = device.Read(port, got, 1, 2000);
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(got[0], 0x42);
}

TEST_F(PosixSerialDeviceTest, HandlesItDidNotOpenAreRefused) {
  // The link's handle starts at 0 and becomes -1 after a failed open; neither may reach
  // the program's standard input or any other descriptor.
  for (const PortHandle stranger : {PortHandle{0}, kInvalidPort, PortHandle{pty.slave()}}) {
    std::uint8_t byte = 0;
    LineSettings s;
    EXPECT_FALSE(device.GetSettings(stranger, s));
    EXPECT_FALSE(device.SetSettings(stranger, s));
    EXPECT_FALSE(device.Read(stranger, &byte, 1, 0).finished);
    EXPECT_FALSE(device.Write(stranger, &byte, 1, WriteStyle::Overlapped).finished);
    // Purge and Close give no result to check here; the lines after the loop look at the
    // descriptor instead.
    device.Purge(stranger, kPurgeAll);
    device.Close(stranger);
  }
  // This test never sets the line through the device, and a tty in line mode would not report a
  // lone 0x01 as input before a line end.
  termios raw = pty.SlaveSettings();
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &raw), 0);
  pty.Send({0x01});
  EXPECT_TRUE(pty.InputPending()) << "the purge must not have reached the test's descriptor";
  EXPECT_NE(::fcntl(pty.slave(), F_GETFD), -1) << "nor the close";
}

TEST_F(PosixSerialDeviceTest, NodesThatAreNotTerminalsAreNotPorts) {
  // /dev/null is a character device that opens without error, so a successful open is not enough:
  // the node must also be a terminal.
  for (const char* node : {"/dev/null", "/nonexistent/ttyUSB0", "/tmp"}) {
    EXPECT_EQ(device.Open(BridgePort{kNoPort, node, false}), kInvalidPort) << node;
  }
}

}  // namespace
}  // namespace korvane::testing
