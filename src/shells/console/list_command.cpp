#include "shells/console/list_command.h"

#include <vector>

#include "shells/console/charger_options.h"
#include "shells/console/exit_codes.h"
#include "shells/console/json_events.h"
#include "shells/console/stderr_messages.h"
#include "session/present_chargers.h"
#include "util/utf.h"

namespace korvane {

CLI::App* SetUpList(CLI::App& app, ListArguments& args) {
  CLI::App* list = app.add_subcommand("list", "List the charger bridges that are present, with their ports");
  list->add_flag("--json", args.json, kJsonHelp);
  list->footer("Exit codes: 0 listed (none present is no error), 1 the device list could not be "
               "read whole, 2 usage error.");
  return list;
}

int RunList(const ListArguments& args, ConsolePlatform& platform) {
  // Discovery's boxes say the device list could not be read whole: the listing is not to
  // be trusted then.
  StderrMessages messages(stderr);
  JsonEvents events(stdout);
  const std::vector<PresentCharger> chargers = PresentChargers(platform.Links().Bridges(), messages);
  for (const PresentCharger& charger : chargers) {
    if (args.json) {
      nlohmann::json fields = FoundFields(charger);
      fields["instance_id"] = ToUtf8(charger.instanceId);
      events.Emit("found", charger.Name(), std::move(fields));
      continue;
    }
    std::fprintf(stdout, "%s  %s\n", ToUtf8(charger.instanceId).c_str(), charger.PortText().c_str());
  }
  if (messages.Shown()) return kExitFailed;
  if (chargers.empty()) std::fprintf(stderr, "No charger bridge is present\n");
  return kExitSuccess;
}

}  // namespace korvane
