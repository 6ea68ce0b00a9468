// korvane-update on Windows: the overlapped COM port link with SetupAPI discovery, the
// hold on sleep through the execution state, the console's Ctrl-C, and wide arguments.
#include <windows.h>

#include <io.h>

#include <string>
#include <vector>

#include "app/cli_platform.h"
#include "link/named_port_inventory.h"
#include "link/port_discovery.h"
#include "link/win32/execution_state_inhibitor.h"
#include "link/win32/win32_clock.h"
#include "link/win32/win32_inventory.h"
#include "link/win32/win32_serial_device.h"
#include "ui/console/exit_codes.h"
#include "util/utf.h"

namespace korvane::cli {
namespace {

std::atomic<int>* interrupts = nullptr;

BOOL WINAPI CountInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (interrupts != nullptr) interrupts->fetch_add(1);
  return TRUE;
}

int WithDevices(DeviceInventory& inventory, const ConsoleOptions& options, std::FILE* out,
                std::FILE* err, const std::function<int(ChargerSession&)>& use) {
  Win32SerialDevice device;
  Win32Clock clock;
  ExecutionStateInhibitor stayAwake;  // held per thread: each charger's own
  ConsoleOptions linked = options;
  linked.sleepInhibitor = &stayAwake;
  ChargerSession session(linked, device, clock, inventory, out, err);
  return use(session);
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

}  // namespace

std::unique_ptr<PortInventory> AllBridges() { return std::make_unique<Win32Inventory>(); }

// Each charger's link opens the port listed for its own bridge, as --port does: bridges
// sharing one instance id could not be told apart by a discovery keyed on the id.
void WithChargerSession(const FoundCharger& charger, const ConsoleOptions& options,
                        std::FILE* out, std::FILE* err,
                        const std::function<void(ChargerSession&)>& use) {
  NamedPortInventory inventory(charger.portNumber);
  WithDevices(inventory, options, out, err, [&use](ChargerSession& session) {
    use(session);
    return 0;
  });
}

int WithFirstCharger(const std::string& port, const ConsoleOptions& options, std::FILE* out,
                     std::FILE* err, const std::function<int(ChargerSession&)>& use) {
  if (port.empty()) {
    Win32Inventory inventory;
    return WithDevices(inventory, options, out, err, use);
  }
  const std::int32_t number = NamedPortNumber(port);
  if (number <= 0) {
    std::fprintf(err, "--port: %s is not a COM port name (COM1, COM2, ...)\n", port.c_str());
    return kExitUsage;
  }
  NamedPortInventory inventory(number);
  return WithDevices(inventory, options, out, err, use);
}

// A console, not merely a character device: the C library's test also says yes for NUL.
bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))), &mode) != 0;
}

int TerminalColumns(std::FILE* stream) {
  const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void CountInterrupts(std::atomic<int>& count) {
  interrupts = &count;
  ::SetConsoleCtrlHandler(&CountInterrupt, TRUE);
}

UpdateFileName::UpdateFileName(const std::string& name) : path_(FromUtf8(name)) {}

UpdateFileName::~UpdateFileName() = default;

}  // namespace korvane::cli

// The arguments arrive in UTF-16 and the commands read UTF-8, as does the console.
int wmain(int argc, wchar_t** argv) {
  ::SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(korvane::ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  }
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return korvane::cli::RunUpdater(argc, pointers.data());
}
