/*
 * Opens the catalogue, then prints it either as a single JSON event or as lines for people.
 * Opening, with its messages and its checks, is left to OpenedCatalog; what is here only renders a
 * catalogue that was accepted. A failed open ends the command before anything is printed as a
 * result.
 */
#include "shells/console/catalog_command.h"

#include "catalog/version_spelling.h"
#include "shells/console/charger_options.h"
#include "shells/console/exit_codes.h"
#include "shells/console/json_events.h"

namespace korvane {

// The check command puts its newest entry through this as well, so a key changed here changes the
// output of both commands.
nlohmann::json EntryJson(const CatalogEntry& entry) {
  return {{"version", CatalogVersionText(entry.version)},
          {"file", entry.file},
          {"size", entry.size},
          {"sha256", entry.sha256},
          {"released", UtcDateText(entry.released)},
          {"notes_en", entry.notes.english},
          {"notes_zh", entry.notes.chinese}};
}

// The options are bound to `args` by reference and filled when the app parses, so `args` must
// outlive the parse.
CLI::App* SetUpCatalog(CLI::App& app, CatalogCommandArguments& args) {
  CLI::App* catalog = app.add_subcommand(
      "catalog", "List the firmware of the maker's signed firmware catalogue, newest first, with notes");
  AddCatalogOption(*catalog, args.catalog);
  catalog->add_flag("--json", args.json, "Print the catalogue as one JSON event on stdout");
  catalog->footer("Exit codes: 0 the catalogue was read, 4 it cannot be used (no network and no "
                  "cached copy, a bad signature, an older catalogue than the one cached).");
  return catalog;
}

int RunCatalog(const CatalogCommandArguments& args) {
  // With --json the human lines move to stderr, which leaves stdout to the JSON alone.
  StreamLines lines(args.json ? stderr : stdout, stderr);
  const std::optional<OpenedCatalog> opened = OpenedCatalog::Open(args.catalog, lines);
  if (!opened) return kExitBadFile;
  const Catalog& catalog = opened->List();
  if (args.json) {
    // Made an array explicitly: a default json value is null, and a catalogue without firmware
    // must still give [].
    nlohmann::json firmware = nlohmann::json::array();
    for (const CatalogEntry& entry : catalog.firmware) firmware.push_back(EntryJson(entry));
    const CatalogRefresh& refresh = opened->Refresh();
    JsonEvents events(stdout);
    events.Emit("catalog", {},
                {{"published", UtcTimeText(catalog.published)},
                 {"from", opened->From()},
                 {"cached", refresh.origin == CatalogOrigin::Cache},
                 {"age_seconds", refresh.age.count()},
                 {"firmware", std::move(firmware)}});
    return kExitSuccess;
  }
  lines.Out("Published " + UtcTimeText(catalog.published));
  for (const CatalogEntry& entry : catalog.firmware) {
    lines.Out(entry.version.Text() + "  released " + UtcDateText(entry.released) + "  " + entry.file + "  " +
              std::to_string(entry.size) + " bytes  SHA-256 " + entry.sha256);
    // Either language may be missing; the text skips an empty note, while the JSON keeps its key
    // with an empty string.
    if (!entry.notes.english.empty()) lines.Out("    " + entry.notes.english);
    if (!entry.notes.chinese.empty()) lines.Out("    " + entry.notes.chinese);
  }
  if (catalog.firmware.empty()) lines.Out("It lists no firmware.");
  return kExitSuccess;
}

}  // namespace korvane
