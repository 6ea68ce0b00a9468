// korvane-update on Windows: the overlapped COM port link with SetupAPI discovery, the
// hold on sleep through the execution state, the console's Ctrl-C, and wide arguments.
#include <windows.h>

#include <io.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "link/bridge_discovery.h"
#include "link/win32/registry_bridges.h"
#include "shells/console/cli_platform.h"
#include "shells/system_folder_dlls.h"
#include "link/win32/execution_state_inhibitor.h"
#include "link/win32/win32_clock.h"
#include "link/win32/win32_inventory.h"
#include "link/win32/win32_serial_device.h"
#include "util/utf.h"

namespace korvane::cli {
namespace {

InterruptCounts* watched = nullptr;

// The console's window closing, the user logging off or the machine shutting down: the
// hang-ups of a console (Windows ends the program soon after, whatever it answers).
BOOL WINAPI CountStopOrHangup(DWORD event) {
  if (watched == nullptr) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    watched->stops.fetch_add(1);
  } else {
    watched->hangups.fetch_add(1);
  }
  return TRUE;
}

void WithDevices(Bridges& bridges, SessionObserver& observer, const ChargerLinks::Use& use) {
  Win32SerialDevice device;
  Win32Clock clock;
  ExecutionStateInhibitor stayAwake;  // held per thread: each charger's own
  ChargerSession session(observer, device, clock, bridges, &stayAwake);
  use(session);
}

// "COM5" (any case) gives 5; anything else 0.
std::int32_t NamedPortNumber(const std::string& port) {
  const std::u16string name = BridgeIdForm(FromUtf8(port));
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, u"COM") != 0) return 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return 0;
  }
  return PortNumberFromName(name);
}

// Each charger's link opens the port listed for its own bridge, as --port does: bridges
// sharing one instance id could not be told apart by a discovery keyed on the id.
class Win32ChargerLinks final : public ChargerLinks {
 public:
  korvane::Bridges& Bridges() override { return bridges_; }
  void WithCharger(const PresentCharger& charger, SessionObserver& observer, const Use& use) override {
    NamedBridges own(NamedBridge(charger.port));
    WithDevices(own, observer, use);
  }

 private:
  Win32Bridges bridges_;
};

class Win32Console final : public ConsolePlatform {
 public:
  ChargerLinks& Links() override { return links_; }
  bool WithFirstCharger(const std::string& port, SessionObserver& observer,
                        const ChargerLinks::Use& use, std::FILE* err) override {
    if (port.empty()) {
      Win32Bridges bridges;
      WithDevices(bridges, observer, use);
      return true;
    }
    const std::int32_t number = NamedPortNumber(port);
    if (number <= 0) {
      std::fprintf(err, "--port: %s is not a COM port name (COM1, COM2, ...)\n", port.c_str());
      return false;
    }
    NamedBridges named(NamedBridge(BridgePort{number, {}, false}));
    WithDevices(named, observer, use);
    return true;
  }
  Clock& ProgramClock() override { return clock_; }
  // A console, not merely a character device: the C library's test also says yes for NUL.
  bool IsTerminal(std::FILE* stream) override {
    DWORD mode = 0;
    return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))), &mode) != 0;
  }
  int TerminalColumns(std::FILE* stream) override {
    const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  void WatchInterrupts(InterruptCounts& counts) override {
    watched = &counts;
    ::SetConsoleCtrlHandler(&CountStopOrHangup, TRUE);
  }
  // The arguments came in UTF-16 and reached the commands as UTF-8: back to the wide name.
  std::filesystem::path UpdateFilePath(const std::string& name) override {
    return std::filesystem::path(FromUtf8(name));
  }

 private:
  Win32ChargerLinks links_;
  Win32Clock clock_;
};

}  // namespace
}  // namespace korvane::cli

// The arguments arrive in UTF-16 and the commands read UTF-8, as does the console.
int wmain(int argc, wchar_t** argv) {
  korvane::LoadDllsFromSystemFolderOnly();
  ::SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(korvane::ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  }
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  korvane::cli::Win32Console platform;
  return korvane::cli::RunUpdater(argc, pointers.data(), platform);
}
