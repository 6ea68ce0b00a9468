// Start-up of KorvaneChargerUpdate.exe [FILE]: the application object makes the main window
// with the Windows serial link, clock and bridges, runs it modally and ends
// the program when it closes; a port that does not open for a cause the user can fix is
// explained in a box, as doctor words it. A file named on the command line (Explorer's "Open with")
// is taken as if chosen in the window's file dialog; --catalog names where the window's
// firmware list comes from.
#include "shells/win32/windows_api.h"

#include <commctrl.h>

#include <utility>

#include "shells/system_folder_dlls.h"
#include "diagnosis/win32/cfgmgr_device_nodes.h"
#include "diagnosis/win32/explained_com_port.h"
#include "history/history_file.h"
#include "history/history_platform.h"
#include "korvane_version.h"
#include "link/win32/execution_state_inhibitor.h"
#include "link/win32/win32_clock.h"
#include "link/win32/win32_inventory.h"
#include "link/win32/win32_serial_device.h"
#include "presenter/korvane_charger_dlg.h"
#include "shells/firmware_list/list_source.h"
#include "shells/win32/command_line.h"
#include "shells/win32/main_dialog.h"
#include "shells/win32/win32_dialog_host.h"

namespace korvane {

class CKorvaneChargerApp {
 public:
  // The whole run of the program. Always false: there is no message loop of the
  // application's own after the main window has closed.
  bool InitInstance(HINSTANCE instance) {
    // The common control classes are registered before any window exists.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    // Every update leaves a record. A window program has no console to say that the
    // history cannot be written on; the debugger's output is where such notes go.
    HistoryFile history(DefaultHistoryFile(), [](const std::string& message) {
      OutputDebugStringA((message + "\n").c_str());
    });
    ExecutionStateInhibitor stayAwake;
    win32::Win32DialogHost host(instance);
    host.SetSleepInhibitor(&stayAwake);
    Win32SerialDevice port;
    Win32Clock clock;
    Win32Inventory inventory;
    RegistryBridges bridges(inventory, inventory.Records());
    // A port that does not open for a cause the user can fix is explained in a box.
    CfgMgrDeviceNodes nodes;
    ExplainedComPort device(port,
                            RefusedPortExplainer({inventory, nodes, inventory.Records()}));
    device.SetMessages(&host);
    CKorvaneChargerDlg window(host, device, clock, bridges);
    host.SetHistoryFile(history.Path().wstring());
    window.RecordUpdatesTo(&history, {"KorvaneChargerUpdate", KORVANE_VERSION, {}, {}});
    win32::MainDialog dialog{window, host};
    win32::WindowCommandLine given = win32::ParseCommandLine(GetCommandLineW());
    host.SetCatalogSource(ChooseListSource(given.catalog));
    dialog.givenFiles = std::move(given.files);
    win32::RunMainDialog(instance, dialog);  // however it ended, the program ends
    return false;
  }
};

}  // namespace korvane

namespace {
korvane::CKorvaneChargerApp theApp;
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  korvane::LoadDllsFromSystemFolderOnly();
  theApp.InitInstance(instance);
  return 0;
}
