#include "shells/console/list_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shells/console/charger_options.h"
#include "shells/console/exit_codes.h"
#include "shells/console/json_events.h"
#include "shells/console/stderr_messages.h"
#include "session/present_chargers.h"
#include "util/utf.h"

namespace korvane {

CLI::App* SetUpList(CLI::App& app, ListArguments& args) {
  CLI::App* list = app.add_subcommand("list", "List the chargers' bridges that are present: each charger's name, port and instance id");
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
  // Bridges share one instance id: each charger is told by its name, as flash --all,
  // the station and the history name it.
  std::size_t nameWidth = 7, portWidth = 4;  // the headings
  for (const PresentCharger& charger : chargers) {
    nameWidth = std::max(nameWidth, charger.Name().size());
    portWidth = std::max(portWidth, charger.PortText().size());
  }
  const auto row = [&](const std::string& name, const std::string& port, const std::string& id) {
    std::fprintf(stdout, "%-*s  %-*s  %s\n", static_cast<int>(nameWidth), name.c_str(),
                 static_cast<int>(portWidth), port.c_str(), id.c_str());
  };
  if (!args.json && !chargers.empty()) row("charger", "port", "instance id");
  for (const PresentCharger& charger : chargers) {
    if (args.json) {
      nlohmann::json fields = FoundFields(charger);
      fields["instance_id"] = ToUtf8(charger.instanceId);
      events.Emit("found", charger.Name(), std::move(fields));
      continue;
    }
    row(charger.Name(), charger.PortText(), ToUtf8(charger.instanceId));
  }
  if (messages.Shown()) return kExitFailed;
  if (chargers.empty()) std::fprintf(stderr, "No charger bridge is present\n");
  return kExitSuccess;
}

}  // namespace korvane
