// `korvane-update catalog [--json] [--catalog SOURCE]`: the firmware the maker's signed
// catalogue lists, newest first, with each version's release date, file and notes.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "shells/console/catalog_options.h"

namespace korvane {

struct CatalogCommandArguments {
  CatalogArguments catalog;
  bool json = false;
};

CLI::App* SetUpCatalog(CLI::App& app, CatalogCommandArguments& args);
int RunCatalog(const CatalogCommandArguments& args);

// A catalogue entry as JSON: version, file, size, sha256, released, notes.
nlohmann::json EntryJson(const CatalogEntry& entry);

}  // namespace korvane
