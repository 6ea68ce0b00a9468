// What an owner meets when something goes wrong, end to end: the waiting line and why a
// wait found nothing, files refused at once and named, --port to nodes that cannot be
// the charger's, an unknown command; interrupts during a paced transfer (stopping only
// when asked twice, at a block boundary, with the port released for the next run).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {
namespace {

// The updater without the power to open a port another program holds exclusively (root
// keeps it through CAP_SYS_ADMIN), as an ordinary user runs it.
const std::vector<std::string> kAsOrdinaryUser{"/usr/bin/setpriv", "--bounding-set=-sys_admin",
                                               "--inh-caps=-sys_admin"};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Without a charger: every case ends at once or after its short wait, and says why.
struct AloneCase {
  const char* name;
  std::vector<std::string> args;  // "@dir" stands for the test's folder
  int exitCode;
  std::vector<std::string> err;   // each somewhere on stderr
};

void PrintTo(const AloneCase& c, std::ostream* os) { *os << c.name; }

class WithoutChargerTest : public CliTest, public ::testing::WithParamInterface<AloneCase> {};

TEST_P(WithoutChargerTest, SaysWhatItWaitsForOrWhatItRefuses) {
  const AloneCase& c = GetParam();
  dir_.Write("notes.md", "# Notes\r\nnot digits\r\n");
  dir_.Write("second-line.tp", "0001AA\r\n00G1BB\r\n");
  UpdaterRun run;
  for (const std::string& arg : c.args) {
    run.args.push_back(arg.rfind("@dir/", 0) == 0 ? dir_.File(arg.substr(5)).string() : arg);
  }
  run.stdio = Stdio::Pipes;
  run.bound = milliseconds(10000);  // far below the default wait of 30 s
  const UpdaterResult r = Run(run);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  for (const std::string& part : c.err) EXPECT_TRUE(Has(r.err, part)) << "no \"" << part << "\"\n" << r;
  EXPECT_FALSE(Has(r.err, "kill")) << r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutChargerTest,
    ::testing::Values(
        AloneCase{"NoCharger", {"info", "--wait", "1"}, 3,
                  {"Waiting up to 1 s for a charger in update mode on its USB bridge: press + and - "
                   "together on the charger. Ctrl-C stops.",
                   "No ready charger within 1 s: the charger's USB bridge was not found",
                   "Run `korvane-update doctor`"}},
        AloneCase{"MissingFile", {"flash", "@dir/nosuch.tp", "--yes"}, 4,
                  {"nosuch.tp: there is no such file"}},
        AloneCase{"NotAnUpdateFile", {"flash", "@dir/notes.md", "--yes"}, 4,
                  {"notes.md is not an update file: line 1, column 1 has '#'"}},
        AloneCase{"ForeignCharacterOnLine2", {"flash", "@dir/second-line.tp", "--yes", "--all"}, 4,
                  {"second-line.tp is not an update file: line 2, column 3 has 'G'"}},
        AloneCase{"PortMissing", {"info", "--port", "/dev/ttyKORVANE-none"}, 2,
                  {"--port: /dev/ttyKORVANE-none: no such device"}},
        AloneCase{"PortNotSerial", {"info", "--port", "/dev/null"}, 2,
                  {"--port: /dev/null is not a serial port"}},
        AloneCase{"UnknownCommand", {"flsh", "x"}, 2, {"Unknown command: flsh"}}),
    ByName());

TEST_F(CliTest, NamesTheProgramThatHoldsThePortExclusively) {
  StartCharger({"--never-ready"});
  const int held = ::open(chargerPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::ioctl(held, TIOCEXCL), 0);
  UpdaterRun run;
  run.args = {"info", "--port", chargerPath_};
  run.wrapper = kAsOrdinaryUser;
  run.stdio = Stdio::Pipes;
  const UpdaterResult r = Run(run);
  ::ioctl(held, TIOCNXCL);
  ::close(held);

  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_TRUE(Has(r.err, chargerPath_ + " is held by another program: ")) << r;
  EXPECT_TRUE(Has(r.err, "(pid " + std::to_string(::getpid()) + ")")) << r;
  EXPECT_FALSE(Has(r.err, "kill")) << r;
}

TEST_F(CliTest, SaysWhyAnotherUserMayNotOpenThePort) {
  StartCharger({"--never-ready"});
  UpdaterRun run;
  run.args = {"info", "--port", chargerPath_};
  // The simulator's pty belongs to root, group tty, which this user is not in.
  run.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  run.stdio = Stdio::Pipes;
  const UpdaterResult r = Run(run);

  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_TRUE(Has(r.err, "--port: you (")) << r;
  EXPECT_TRUE(Has(r.err, ") cannot open " + chargerPath_ + ": it belongs to ")) << r;
  EXPECT_FALSE(Has(r.err, "kill")) << r;
}

// A transfer paced at the line speed, long enough to be interrupted halfway.
Bytes PacedImage() {
  std::vector<Bytes> blocks;
  for (std::uint8_t seed = 1; seed <= 12; ++seed) blocks.push_back(Block(400, seed));
  return Chain(blocks);
}

struct InterruptCase {
  const char* name;
  std::vector<std::string> args;  // after "flash FILE --yes"
  std::vector<SignalWhen> signals;
  int exitCode;
  std::vector<std::string> err;  // each somewhere on stderr
  bool stoppedMidway;            // else the whole image was installed
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptedTransferTest : public CliTest, public ::testing::WithParamInterface<InterruptCase> {};

constexpr const char* kGoesOn =
    "The update is running: stopping it now leaves the charger without complete firmware. It goes "
    "on to its end; press Ctrl-C again to stop it anyway.";

TEST_P(InterruptedTransferTest, StopsOnlyWhenAskedTwiceAndReleasesThePort) {
  const InterruptCase& c = GetParam();
  const Bytes image = PacedImage();
  const std::string file = WriteUpdateFile("paced.tp", image);
  StartCharger({"--line-rate", "--record", "@record"});

  UpdaterRun run;
  run.args = {"flash", file, "--yes", "--wait", "10"};
  run.args.insert(run.args.end(), c.args.begin(), c.args.end());
  run.signals = c.signals;
  run.stdio = Stdio::Pipes;
  const UpdaterResult r = Run(run);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  for (const std::string& part : c.err) EXPECT_TRUE(Has(r.err, part)) << "no \"" << part << "\"\n" << r;
  charger_->Stop();  // the record and the log are complete
  const std::string log = charger_->Log();
  const std::optional<Bytes> record = charger_->Record();
  ASSERT_TRUE(record.has_value()) << log;
  if (c.stoppedMidway) {
    // Stopped between blocks: whole blocks of 402 bytes, none cut short, not all of them.
    EXPECT_TRUE(Has(log, "transfer ended (link lost)")) << log;
    EXPECT_FALSE(Has(log, "partial block dropped")) << log;
    EXPECT_EQ(record->size() % 402, 0u) << record->size();
    EXPECT_LT(record->size(), image.size());
  } else {
    EXPECT_TRUE(*record == image) << "recorded " << record->size() << " bytes of " << image.size();
  }
  // Every line on stdout with --json is an event, and the last one tells the end.
  if (Has(r.out, "{")) {
    std::istringstream in(r.out);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    const nlohmann::json end = nlohmann::json::parse(last, nullptr, false);
    ASSERT_TRUE(end.is_object()) << last;
    EXPECT_EQ(end.value("exit", -1), c.exitCode) << last;
    if (c.stoppedMidway && end["event"] == "result") {
      EXPECT_EQ(end["reason"], "interrupted") << last;
    }
  }
}

// The port was closed as on a normal end: out of exclusive mode, opened again by the next
// run of an ordinary user.
TEST_F(CliTest, AStoppedTransferLeavesThePortToTheNextRun) {
  const std::string file = WriteUpdateFile("paced.tp", PacedImage());
  StartCharger({"--line-rate"});
  UpdaterRun run;
  run.args = {"flash", file, "--yes", "--wait", "10", "--port", chargerPath_};
  run.wrapper = kAsOrdinaryUser;
  run.signals = {{"Transferring...", SIGINT}, {"press Ctrl-C again", SIGINT}};
  run.stdio = Stdio::Pipes;
  const UpdaterResult stopped = Run(run);
  ASSERT_EQ(stopped.exitCode, 130) << stopped;

  const int fd = ::open(chargerPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(fd);

  UpdaterRun again;
  again.args = {"info", "--port", chargerPath_, "--wait", "10"};
  again.wrapper = kAsOrdinaryUser;
  again.stdio = Stdio::Pipes;
  const UpdaterResult r = Run(again);
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.out, "V 1.05-C\n") << r;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedTransferTest,
    ::testing::Values(
        InterruptCase{"CtrlCOnceGoesOn", {}, {{"Transferring...", SIGINT}}, 0, {kGoesOn}, false},
        InterruptCase{"CtrlCTwiceStopsAtABlock",
                      {},
                      {{"Transferring...", SIGINT}, {"press Ctrl-C again", SIGINT}},
                      130,
                      {kGoesOn, "Stopping the update before its next block.", "Update stopped at ",
                       "the charger has no complete firmware and needs this update again"},
                      true},
        InterruptCase{"TermTwiceWithJsonEndsWithAResult",
                      {"--json"},
                      {{"\"progress\"", SIGTERM}, {"press Ctrl-C again", SIGTERM}},
                      130,
                      {"Update stopped at "},
                      true},
        InterruptCase{"HangupGoesOn", {}, {{"Transferring...", SIGHUP}},
                      0, {"The terminal has gone: the update goes on to its end."}, false},
        InterruptCase{"AllChargersCtrlCTwiceEndsWithASummary",
                      {"--all", "--json"},
                      {{"\"progress\"", SIGINT}, {"press Ctrl-C again", SIGINT}},
                      130,
                      {"stopped: needs the update again"},
                      true}),
    ByName());

TEST_F(CliTest, CtrlCWhileWaitingStopsAtOnce) {
  UpdaterRun run;
  run.args = {"info"};  // the default wait is 30 s
  run.signals = {{"Ctrl-C stops", SIGINT}};
  run.stdio = Stdio::Pipes;
  run.bound = milliseconds(10000);
  const UpdaterResult r = Run(run);
  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, 130) << r;
  EXPECT_TRUE(Has(r.err, "Stopped: nothing was sent to the charger.")) << r;
  EXPECT_LT(r.took.count(), 3000) << r;
}

}  // namespace
}  // namespace korvane::testing
