// Doctor's checks of a Windows machine, one row per machine: what each check says, and
// whether anything stops an update.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fake_machine.h"

namespace korvane::testing {
namespace {

struct MachineCase {
  const char* name;
  std::function<void(FakeMachine&)> build;
  // Verdict letters for bridge, driver, port, holder, charger: o ok, w warning,
  // P problem, s skipped.
  const char* verdicts;
  const char* problemText;  // a part of the first problem's text; "" when none
  const char* problemFix;   // a part of its fix
};

void Bridge(FakeMachine& m, const char16_t* port = u"COM7") {
  m.inventory.devices.push_back({u"ROOT\\LEGACY_BEEP\\0000"});
  m.inventory.AddBridge(kBridge, port);
}

void Status(FakeMachine& m, bool started, std::uint32_t problem) {
  m.nodes.status[kBridge] = {started, problem};
}

char Letter(Verdict v) {
  switch (v) {
    case Verdict::Ok: return 'o';
    case Verdict::Warning: return 'w';
    case Verdict::Problem: return 'P';
    case Verdict::Skipped: break;
  }
  return 's';
}

const MachineCase kCases[] = {
    {"NoBridge", [](FakeMachine& m) { m.inventory.devices.push_back({u"ROOT\\LEGACY_BEEP\\0000"}); },
     "Pssss", "no USB bridge 10C4:EA60 is present", "Connect the charger"},
    {"SomeOtherBridgeOfTheModel",
     [](FakeMachine& m) { m.inventory.devices.push_back({u"USB\\VID_10C4&PID_EA60\\0001"}); },
     "Pssss", "not with the charger's serial text", "Connect the charger itself"},
    {"DeviceListUnreadable", [](FakeMachine& m) { m.inventory.listAvailable = false; }, "Pssss",
     "device list cannot be read", "Restart"},
    {"BridgeWithoutDriver",
     [](FakeMachine& m) {
       m.inventory.devices.push_back({kBridge});  // no driver: no port recorded either
       Status(m, false, kProblemFailedInstall);
     },
     "oPsss", "no driver is installed for the bridge (problem code 28)", "Optional updates"},
    {"Disabled",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, false, kProblemDisabled);
     },
     "oPoss", "the bridge is disabled (problem code 22)", "Enable device"},
    {"DriverFailedToStart",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, false, kProblemFailedStart);
     },
     "oPoss", "failed to start (problem code 10)", "reinstall the driver"},
    {"OtherProblemCode",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, false, 43);
     },
     "oPoss", "has a problem (problem code 43)", "Device Manager"},
    {"NoPortRecorded",
     [](FakeMachine& m) {
       m.inventory.devices.push_back({kBridge});
       Status(m, true, 0);
     },
     "ooPss", "no serial port is recorded for the bridge", "Replug"},
    {"PortHeld",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, true, 0);
       m.ports.opening = PortOpening::Held;
     },
     "oooPs", "another program holds COM7", "Close the program that uses COM7"},
    {"PortGone",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, true, 0);
       m.ports.opening = PortOpening::Missing;
     },
     "oooPs", "COM7 is recorded for the bridge but is not there", "Replug"},
    {"AllFine",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, true, 0);
     },
     "ooooo", "", ""},
    // Wine and some virtual buses keep no node status: the driver is not judged.
    {"NoNodeStatus", [](FakeMachine& m) { Bridge(m); }, "osooo", "", ""},
    {"ChargerNotInUpdateMode",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, true, 0);
       m.ports.poll = {ChargerPollResult::Outcome::NotReady, 1200, {0x41, 0x00}};
     },
     "ooooP", "answers the status poll at 1200 baud but is not in update mode (reply 0x41 0x00)",
     "Press + and -"},
    {"NoChargerAnswers",
     [](FakeMachine& m) {
       Bridge(m);
       Status(m, true, 0);
       m.ports.poll = {ChargerPollResult::Outcome::Silent, 0, {}};
     },
     "ooooP", "no charger answered the status poll at 19200 or 1200 baud", "update mode"},
};

class WindowsDoctor : public ::testing::TestWithParam<MachineCase> {};

TEST_P(WindowsDoctor, SaysWhatStopsAnUpdateAndHowToFixIt) {
  const MachineCase& c = GetParam();
  FakeMachine machine;
  c.build(machine);
  const std::vector<Finding> findings = RunWindowsDoctorChecks(machine.View(), machine.ports);

  std::string checks, verdicts;
  for (const Finding& f : findings) {
    checks += f.check + " ";
    verdicts += Letter(f.verdict);
    EXPECT_FALSE(f.text.empty()) << f.check;
    if (f.verdict == Verdict::Problem) {
      EXPECT_FALSE(f.fix.empty()) << f.check;
    }
  }
  EXPECT_EQ(checks, "bridge driver port holder charger ");
  EXPECT_EQ(verdicts, c.verdicts);

  const auto problem = std::find_if(findings.begin(), findings.end(),
                                    [](const Finding& f) { return f.verdict == Verdict::Problem; });
  if (*c.problemText == 0) {
    EXPECT_EQ(problem, findings.end()) << problem->text;
  } else {
    ASSERT_NE(problem, findings.end());
    EXPECT_NE(problem->text.find(c.problemText), std::string::npos) << problem->text;
    EXPECT_NE(problem->fix.find(c.problemFix), std::string::npos) << problem->fix;
  }
  // The port is touched only where it should open, and polled only once it has.
  const bool opened = c.verdicts[3] != 's';
  EXPECT_EQ(machine.ports.opened.size(), opened ? 1u : 0u);
  EXPECT_EQ(machine.ports.polled.size(), c.verdicts[3] == 'o' ? 1u : 0u);
  if (opened) {
    EXPECT_EQ(machine.ports.opened.front(), 7);
  }
  EXPECT_EQ(machine.inventory.listsOpened, machine.inventory.listsClosed);
  EXPECT_EQ(machine.inventory.keysOpened, machine.inventory.keysClosed);
}

INSTANTIATE_TEST_SUITE_P(Machines, WindowsDoctor, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(WindowsDoctorLegacy, ReadsThePortFromThe9xFamilysDriverKeys) {
  FakeMachine machine;
  machine.inventory.devices.push_back({kBridge});
  machine.inventory.SetBytes(u"Enum\\SLABCR\\guid\\0000", u"CRLowerDeviceID",
                             "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001");
  machine.inventory.SetBytes(u"Enum\\SLABCR\\guid\\0000", u"Portname", "COM3");
  const std::vector<Finding> findings = RunWindowsDoctorChecks(
      {machine.inventory, machine.nodes, PortRecords::LegacyFamily}, machine.ports);
  ASSERT_EQ(findings.size(), 5u);
  EXPECT_EQ(findings[2].text, "serial port COM3");
  EXPECT_EQ(findings[3].text, "no other program has COM3 open");
}

}  // namespace
}  // namespace korvane::testing
