/*
 * Turns the --catalog argument into a refreshed catalogue, or into a message and no value. An
 * OpenedCatalog is handed out only after a refresh that was Ok, which is what lets List()
 * dereference the catalogue without a check.
 */
#include "shells/console/catalog_options.h"

namespace korvane {

void AddCatalogOption(CLI::App& command, CatalogArguments& args) {
  command.add_option("--catalog", args.catalog,
                     "Take the firmware catalogue from this web address (https://...), file or "
                     "folder instead of the maker's");
}

std::optional<OpenedCatalog> OpenedCatalog::Open(const CatalogArguments& args, ConsoleLines& lines) {
  CatalogClientSetup setup;
  // Without the option, setup.source keeps its default.
  if (!args.catalog.empty()) {
    const SourceChoice choice = ChooseCatalogSource(args.catalog);
    if (!choice.source) {
      lines.Err("--catalog: " + DescribeSourceProblem(choice.problem, args.catalog));
      return std::nullopt;
    }
    setup.source = *choice.source;
  }
  OpenedCatalog opened;
  opened.fetcher_ = MakeSystemFetcher();
  // The client gets a bare pointer to the fetcher. Moving the OpenedCatalog leaves the fetcher
  // where it is on the heap, and fetcher_ is declared before client_, so it is destroyed after it.
  setup.fetcher = opened.fetcher_.get();
  opened.client_ = std::make_unique<CatalogClient>(std::move(setup));
  opened.refresh_ = opened.client_->Refresh();
  if (!opened.refresh_.Ok()) {
    lines.Err("The firmware catalogue cannot be used: " + DescribeRefreshError(opened.refresh_.error));
    // Only Unreachable earns the advice to try again; any other failure is told as a catalogue
    // that must not be used.
    lines.Err(opened.refresh_.error.failure == RefreshFailure::Unreachable
                  ? "Next: check this computer's connection to the internet (or the address given with "
                    "--catalog) and try again; an update file you already have is installed with "
                    "`korvane-update flash FILE`."
                  : "Next: nothing from this catalogue is used. If it is the maker's, tell the maker's "
                    "support; an update file you already have is installed with `korvane-update flash FILE`.");
    return std::nullopt;
  }
  const CatalogRefresh& refresh = opened.refresh_;
  // Said on the error stream even on success, so that stdout carries only the command's own
  // result.
  lines.Err(refresh.origin == CatalogOrigin::Fetched
                ? "Firmware catalogue: " + opened.client_->Source().Text() + ", signature valid"
                : "Firmware catalogue: " + opened.client_->Source().Text() + ", " + DescribeCatalogOrigin(refresh));
  return opened;
}

}  // namespace korvane
