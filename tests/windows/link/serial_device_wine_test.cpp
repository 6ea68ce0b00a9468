// The COM port backend on a port that Wine maps to a pty, with serial_peer.py on the
// far end of the line.
#include "link/win32/win32_serial_device.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "line_peer.h"

namespace korvane::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PeerSettings {
  std::uint32_t baud = 0;
  int dataBits = 0;
  int parity = 0;  // 0 none, 1 odd, 2 even
  int stopBits = 0;
};

DCB AsDcb(const LineSettings& settings) {
  DCB dcb;
  std::memcpy(&dcb, settings.native.data(), sizeof dcb);
  return dcb;
}

class PortOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testing::PortName().empty()) << "start this runner through serial_peer.py";
    port = device.Open(testing::PortPathUnderTest());
    ASSERT_NE(port, kInvalidPort);
    ASSERT_TRUE(Configure(19200, 8, NOPARITY, ONESTOPBIT));
    device.Purge(port, kPurgeAll);
  }
  void TearDown() override {
    if (port != kInvalidPort) device.Close(port);
  }

  bool Configure(std::uint32_t baud, std::uint8_t bits, std::uint8_t parity, std::uint8_t stop) {
    LineSettings settings;
    if (!device.GetSettings(port, settings)) return false;
    settings.baudRate = baud;
    settings.byteSize = bits;
    settings.parity = parity;
    settings.stopBits = stop;
    return device.SetSettings(port, settings);
  }

  Transfer Send(const Bytes& bytes) {
    return device.Write(port, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                        WriteStyle::Overlapped);
  }

  // Bytes of a read that ended within `timeoutMs`; empty when it did not end.
  Bytes Receive(std::uint32_t count, std::uint32_t timeoutMs) {
    Bytes bytes(count);
    const Transfer read = device.Read(port, bytes.data(), count, timeoutMs);
    if (!read.finished) return {};
    bytes.resize(read.count);
    return bytes;
  }

  PeerSettings AskSettings() {
    PeerSettings peer;
    EXPECT_TRUE(Send({testing::kPeerReportSettings}).finished);
    const Bytes reply = Receive(testing::kPeerSettingsBytes, 2000);
    if (reply.size() != testing::kPeerSettingsBytes || reply[7] != 'S') {
      ADD_FAILURE() << "no settings report from the peer";
      return peer;
    }
    std::memcpy(&peer.baud, reply.data(), 4);
    peer.dataBits = reply[4];
    peer.parity = reply[5];
    peer.stopBits = reply[6];
    return peer;
  }

  HANDLE win32Port() const { return reinterpret_cast<HANDLE>(port); }

  Win32SerialDevice device;
  PortHandle port = kInvalidPort;
};

struct LineCase {
  std::uint32_t baud;
  std::uint8_t dataBits;
  std::uint8_t parity;    // DCB value
  std::uint8_t stopBits;  // DCB value
  int peerParity;
  int peerStopBits;
};

class LineSettingsOnWine : public PortOnWine, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettingsOnWine, ReachTheLineAndChangeNothingElse) {
  const LineCase& c = GetParam();
  // Settings the link never touches, given values of their own first, past the backend.
  DCB driver{};
  driver.DCBlength = sizeof driver;
  ASSERT_TRUE(::GetCommState(win32Port(), &driver));
  driver.fOutxCtsFlow = FALSE;
  driver.fOutX = FALSE;
  driver.fInX = FALSE;
  driver.XonChar = 0x21;
  driver.XoffChar = 0x22;
  driver.EofChar = 0x23;
  ASSERT_TRUE(::SetCommState(win32Port(), &driver));
  ASSERT_TRUE(::GetCommState(win32Port(), &driver));  // as the driver reports them

  ASSERT_TRUE(Configure(c.baud, c.dataBits, c.parity, c.stopBits));

  const PeerSettings peer = AskSettings();
  EXPECT_EQ(peer.baud, c.baud);
  EXPECT_EQ(peer.dataBits, c.dataBits);
  EXPECT_EQ(peer.parity, c.peerParity);
  EXPECT_EQ(peer.stopBits, c.peerStopBits);

  LineSettings after;
  ASSERT_TRUE(device.GetSettings(port, after));
  EXPECT_EQ(after.baudRate, c.baud);
  EXPECT_EQ(after.byteSize, c.dataBits);
  EXPECT_EQ(after.parity, c.parity);
  EXPECT_EQ(after.stopBits, c.stopBits);
  DCB expected = driver;
  expected.BaudRate = c.baud;
  expected.ByteSize = c.dataBits;
  expected.Parity = c.parity;
  expected.StopBits = c.stopBits;
  const DCB actual = AsDcb(after);
  EXPECT_EQ(std::memcmp(&expected, &actual, sizeof(DCB)), 0);
  EXPECT_FALSE(actual.fOutxCtsFlow);
  EXPECT_EQ(actual.XonChar, 0x21);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineSettingsOnWine,
                         ::testing::Values(LineCase{19200, 8, NOPARITY, ONESTOPBIT, 0, 1},
                                           LineCase{1200, 8, NOPARITY, ONESTOPBIT, 0, 1},
                                           // A pty always carries eight data bits and no
                                           // parity, so only the stop bits can differ.
                                           LineCase{9600, 8, NOPARITY, TWOSTOPBITS, 0, 2}));

TEST_F(PortOnWine, WrittenBytesArriveAndTheReplyIsRead) {
  Bytes request = {testing::kPeerEcho, 200};
  for (int i = 0; i < 200; ++i) request.push_back(static_cast<std::uint8_t>(i * 7));
  const Transfer written = Send(request);
  EXPECT_TRUE(written.finished);
  EXPECT_EQ(written.count, request.size());

  const Bytes reply = Receive(200, 2000);
  ASSERT_EQ(reply.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(reply[i], static_cast<std::uint8_t>(~(i * 7))) << i;
  }
}

TEST_F(PortOnWine, ReadWaitsForALateReply) {
  ASSERT_TRUE(Send({testing::kPeerLateReply}).finished);
  const Bytes late(std::begin(testing::kLateReply), std::end(testing::kLateReply));
  EXPECT_EQ(Receive(2, 2000), late);
}

TEST_F(PortOnWine, ReadIsAbandonedAtItsTimeOutAndTakesNothingLater) {
  std::uint8_t untouched[2] = {0xAA, 0xAA};
  const Transfer silent = device.Read(port, untouched, 2, 300);
  EXPECT_FALSE(silent.finished);
  EXPECT_EQ(silent.count, 0u);

  // The abandoned read has ended: what comes next goes to the next read.
  ASSERT_TRUE(Send({testing::kPeerSend, 2}).finished);
  EXPECT_EQ(Receive(2, 2000), (Bytes{0, 1}));
  EXPECT_EQ(untouched[0], 0xAA);
  EXPECT_EQ(untouched[1], 0xAA);
}

TEST_F(PortOnWine, ReadOfMoreThanArrivesEndsAtItsTimeOut) {
  ASSERT_TRUE(Send({testing::kPeerSend, 1}).finished);
  Bytes buffer(2);
  EXPECT_FALSE(device.Read(port, buffer.data(), 2, 300).finished);
}

struct PurgeCase {
  std::uint32_t flags;  // 0: no purge at all
  bool inputKept;
};

class PurgeOnWine : public PortOnWine, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(PurgeOnWine, DropsReceivedBytesOnlyWhenAskedTo) {
  ASSERT_TRUE(Send({testing::kPeerSend, 3}).finished);
  ::Sleep(500);  // let the bytes reach the port's input queue
  if (GetParam().flags != 0) device.Purge(port, GetParam().flags);
  const Bytes next = Receive(3, 300);
  if (GetParam().inputKept) {
    EXPECT_EQ(next, (Bytes{0, 1, 2}));
  } else {
    EXPECT_TRUE(next.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, PurgeOnWine,
                         ::testing::Values(PurgeCase{0, true}, PurgeCase{kPurgeTxClear, true},
                                           PurgeCase{kPurgeRxClear, false},
                                           PurgeCase{kPurgeAll, false}));

// Far more than the pty holds, at a speed that lets the bound be a few seconds. Wine
// passes the speed to the pty, which takes bytes as fast as the peer reads them.
constexpr std::uint32_t kFastLine = 4000000;
constexpr std::size_t kLongWrite = 256 * 1024;

TEST_F(PortOnWine, LongWriteThatTheLineTakesSucceeds) {
  ASSERT_TRUE(Configure(kFastLine, 8, NOPARITY, ONESTOPBIT));
  const Bytes filler(kLongWrite, 0x00);  // not a request: the peer lets it pass
  const Transfer written = Send(filler);
  EXPECT_TRUE(written.finished);
  EXPECT_EQ(written.count, kLongWrite);

  ASSERT_TRUE(Send({testing::kPeerSend, 1}).finished);
  EXPECT_EQ(Receive(1, 2000), (Bytes{0}));
}

TEST_F(PortOnWine, WriteTheLineDoesNotTakeFailsPastItsBound) {
  ASSERT_TRUE(Configure(kFastLine, 8, NOPARITY, ONESTOPBIT));
  ASSERT_TRUE(Send({testing::kPeerHold}).finished);
  const Bytes filler(kLongWrite, 0x00);
  const Transfer written = Send(filler);
  EXPECT_FALSE(written.finished);
  EXPECT_LT(written.count, kLongWrite);

  // The abandoned write has ended; the port works on once the peer listens again.
  device.Purge(port, kPurgeAll);
  EXPECT_EQ(Receive(1, 10000), (Bytes{testing::kPeerHoldOver}));
}

}  // namespace
}  // namespace korvane::testing
