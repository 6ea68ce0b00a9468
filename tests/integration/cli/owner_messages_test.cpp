// What an owner meets when something goes wrong, end to end: the waiting line and why a
// wait found nothing, files refused at once and named, --port to nodes that cannot be
// the charger's, an unknown command; interrupts during a paced transfer (stopping only
// when asked twice, at a block boundary, with the port released for the next run).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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

// The mistakes people make, without a charger: every case ends at once (or after its
// short wait) with its exit code, and says in whole lines what is wrong, what would be
// right and, for a slip of the keyboard, what was meant.
struct AloneCase {
  const char* name;
  std::vector<std::string> args;  // "@dir/" stands for the test's folder
  int exitCode;
  std::vector<std::string> err;   // each a whole line of stderr ("@dir/" as above)
  std::vector<std::string> wrapper = {};
};

void PrintTo(const AloneCase& c, std::ostream* os) { *os << c.name; }

class WithoutChargerTest : public CliTest, public ::testing::WithParamInterface<AloneCase> {};

// Root without the power to read what its mode forbids, as an ordinary user reads files.
const std::vector<std::string> kWithoutReadingEverything{
    "/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search",
    "--inh-caps=-dac_override,-dac_read_search"};

TEST_P(WithoutChargerTest, SaysWhatItWaitsForOrWhatItRefuses) {
  const AloneCase& c = GetParam();
  dir_.Write("notes.md", "# Notes\r\nnot digits\r\n");
  dir_.Write("second-line.tp", "0001AA\r\n00G1BB\r\n");
  dir_.Write("zz.tp", "0001AA\r\nzz\r\n");
  dir_.Write("good.tp", "0002ABCD\r\n");
  ::chmod(dir_.Write("unreadable.tp", "0002ABCD\r\n").c_str(), 0);
  std::filesystem::create_directory(dir_.File("folder.tp"));
  const auto inDir = [this](std::string text) {
    for (std::size_t at; (at = text.find("@dir/")) != std::string::npos;) {
      text.replace(at, 5, dir_.File("").string());
    }
    return text;
  };
  UpdaterRun run;
  for (const std::string& arg : c.args) run.args.push_back(inDir(arg));
  run.wrapper = c.wrapper;
  run.stdio = Stdio::Pipes;
  run.bound = milliseconds(10000);  // far below the default wait of 30 s
  const UpdaterResult r = Run(run);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  for (const std::string& line : c.err) {
    EXPECT_TRUE(Has("\n" + r.err, "\n" + inDir(line) + "\n")) << "no line \"" << inDir(line) << "\"\n" << r;
  }
  EXPECT_FALSE(Has(r.err, "kill")) << r;
  EXPECT_FALSE(Has(r.err, "Run with --help")) << r;  // CLI11's own words are never what is said
}

constexpr const char* kTheCommands =
    "korvane-update needs a command: list, info, flash, station, inspect, history, doctor, catalog or check.";
constexpr const char* kNoTerminal =
    "There is no terminal to ask \"Install Update?\" on (stdin is not one): pass --yes to confirm the "
    "update";

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutChargerTest,
    ::testing::Values(
        AloneCase{"NoCharger", {"info", "--wait", "1"}, 3,
                  {"Waiting up to 1 s for a charger in update mode on its USB bridge: press + and - "
                   "together on the charger. Ctrl-C stops.",
                   "No ready charger within 1 s: the charger's USB bridge was not found (check the USB "
                   "cable and that the charger is powered)",
                   "Run `korvane-update doctor` to check this computer for what keeps the charger from "
                   "being found."}},
        // The file: why it cannot be opened, or why it is no update file.
        AloneCase{"MissingFile", {"flash", "@dir/nosuch.tp", "--yes"}, 4,
                  {"Read File Error!", "@dir/nosuch.tp: there is no such file"}},
        AloneCase{"UnreadableFile", {"flash", "@dir/unreadable.tp", "--yes"}, 4,
                  {"Read File Error!", "@dir/unreadable.tp: the update file cannot be opened: permission denied"},
                  kWithoutReadingEverything},
        AloneCase{"AFolder", {"flash", "@dir/folder.tp", "--yes"}, 4,
                  {"Read File Error!", "@dir/folder.tp: this is a folder, not an update file"}},
        AloneCase{"NotAnUpdateFile", {"flash", "@dir/notes.md", "--yes"}, 4,
                  {"@dir/notes.md is not an update file: line 1, column 1 has '#' (an update file holds "
                   "only hexadecimal digits and line ends)"}},
        AloneCase{"ForeignCharacterOnLine2", {"flash", "@dir/second-line.tp", "--yes", "--all"}, 4,
                  {"@dir/second-line.tp is not an update file: line 2, column 3 has 'G' (an update file "
                   "holds only hexadecimal digits and line ends)"}},
        AloneCase{"InspectRefusesWhatFlashRefuses", {"inspect", "@dir/zz.tp"}, 4,
                  {"Read File Error!",
                   "@dir/zz.tp is not an update file: line 2, column 1 has 'z' (an update file holds only "
                   "hexadecimal digits and line ends)"}},
        // What could only end at the question ends before anything is read or waited for.
        AloneCase{"NoTerminalToAsk", {"flash", "@dir/good.tp"}, 2, {kNoTerminal}},
        AloneCase{"NoTerminalToAskForAll", {"flash", "@dir/good.tp", "--all"}, 2, {kNoTerminal}},
        AloneCase{"NoTerminalAtTheStation", {"station", "@dir/good.tp"}, 2, {kNoTerminal}},
        AloneCase{"JsonWithoutYes", {"flash", "@dir/good.tp", "--json"}, 2,
                  {"--json asks nothing: pass --yes to confirm the update"}},
        // Commands and options: which word, what it takes, what was meant.
        AloneCase{"NoCommand", {}, 2, {kTheCommands, "Run `korvane-update --help` for what each command does."}},
        AloneCase{"UnknownCommand", {"flsh", "x"}, 2,
                  {"Unknown command: flsh. Did you mean flash? The commands are list, info, flash, station, "
                   "inspect, history, doctor, catalog and check."}},
        AloneCase{"OptionBeforeTheCommand", {"--wiat", "3"}, 2,
                  {"--wiat is not an option of korvane-update itself. Did you mean --wait? It is an option "
                   "of info, flash and check, given after the command: korvane-update info --wait ...",
                   kTheCommands}},
        AloneCase{"MistypedOption", {"info", "--wiat", "3"}, 2,
                  {"info: unknown option --wiat. Did you mean --wait? The options of info: --port, --wait "
                   "and --json.",
                   "Run `korvane-update info --help` for what its options take."}},
        AloneCase{"AnotherCommandsOption", {"list", "--wait", "3"}, 2,
                  {"list: unknown option --wait. It is an option of info, flash and check, not of list. The "
                   "options of list: --json."}},
        AloneCase{"OneWordTooMany", {"inspect", "@dir/good.tp", "@dir/zz.tp"}, 2,
                  {"inspect: \"@dir/zz.tp\" is one word too many. The options of inspect: FILE, --sha256, "
                   "--hex and --json."}},
        AloneCase{"NoFile", {"flash"}, 2,
                  {"flash needs FILE, the update file (*.tp), or --latest, --firmware VERSION or --again: "
                   "korvane-update flash FILE"}},
        AloneCase{"NoValue", {"info", "--port"}, 2,
                  {"info: --port needs a value: open this serial port (a device such as /dev/ttyUSB0, or "
                   "COM5 on Windows) instead of looking for the charger's USB bridge."}},
        AloneCase{"NoRecords", {"history", "--last", "0"}, 2,
                  {"--last: a whole number of records, 1 or more, not \"0\""}},
        AloneCase{"NegativeWait", {"info", "--wait", "-1"}, 2,
                  {"--wait: a number of seconds from 0 to 86400, not \"-1\""}},
        AloneCase{"WaitInWords", {"flash", "@dir/good.tp", "--wait", "soon"}, 2,
                  {"--wait: a number of seconds from 0 to 86400, not \"soon\""}},
        AloneCase{"ShortDigest", {"flash", "@dir/good.tp", "--sha256", "4f81f163"}, 2,
                  {"--sha256: the update file's SHA-256 digest, 64 hexadecimal digits, not \"4f81f163\""}},
        AloneCase{"NoLogFolder", {"station", "@dir/good.tp", "--log", "@dir/logs"}, 2,
                  {"--log: a folder that exists, for the logs; \"@dir/logs\" does not exist"}},
        AloneCase{"AllWithAPort", {"flash", "@dir/good.tp", "--all", "--port", "/dev/ttyUSB0"}, 2,
                  {"flash: --port and --all do not go together: give one of them."}},
        AloneCase{"PortMissing", {"info", "--port", "/dev/ttyKORVANE-none"}, 2,
                  {"--port: /dev/ttyKORVANE-none: no such device. Is the charger's USB cable plugged in? "
                   "`korvane-update list` shows the chargers' bridges present."}},
        AloneCase{"PortNotSerial", {"info", "--port", "/dev/null"}, 2,
                  {"--port: /dev/null is not a serial port (not a terminal device)"}}),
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

// A port held by another program is said at once, whoever runs the updater: root, whom
// exclusive mode does not stop, is told of a holder's lock (as every updater takes).
TEST_F(CliTest, AHeldPortIsSaidAtOnceWhoeverRunsIt) {
  StartCharger({"--never-ready"});
  const int held = ::open(chargerPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  UpdaterRun run;
  run.args = {"info", "--port", chargerPath_};  // the default wait of 30 s is not waited out
  run.stdio = Stdio::Pipes;
  run.bound = milliseconds(10000);
  const UpdaterResult r = Run(run);
  ::close(held);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_TRUE(Has(r.err, "--port: " + chargerPath_ + " is held by another program: ")) << r;
  EXPECT_TRUE(Has(r.err, "(pid " + std::to_string(::getpid()) + ")")) << r;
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
