// The firmware catalogue as the commands take it: from the maker's address, or from the
// address, file or folder named with --catalog; verified before anything in it is read,
// and from the user's cache when the network is not there, saying how old it is.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "catalog/catalog_client.h"
#include "shells/console/console_lines.h"

namespace korvane {

struct CatalogArguments {
  std::string catalog;  // empty: the maker's address
};

void AddCatalogOption(CLI::App& command, CatalogArguments& args);

class OpenedCatalog {
 public:
  // Fetches (or takes from the cache) and verifies the catalogue; says where it came from
  // on `lines`, or why there is none on the error stream.
  static std::optional<OpenedCatalog> Open(const CatalogArguments& args, ConsoleLines& lines);

  const Catalog& List() const { return *refresh_.catalog; }
  const CatalogRefresh& Refresh() const { return refresh_; }
  CatalogClient& Client() { return *client_; }
  // Where the catalogue came from, as the history records it.
  std::string From() const { return client_->Source().Text(); }

 private:
  std::unique_ptr<Fetcher> fetcher_;
  std::unique_ptr<CatalogClient> client_;
  CatalogRefresh refresh_;
};

}  // namespace korvane
