// Where the windows take their firmware list from: the maker's catalogue, or the address,
// file or folder given with --catalog, with the library's own cache folder and only the
// built-in keys. The choice is made once, at start, so that a relative path means the
// folder the program was started in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog_client.h"

namespace korvane {

struct ListSourceChoice {
  std::optional<CatalogSource> source;  // nothing: what --catalog names is no catalogue
  std::string problem;                  // why not, for people
};

// `given` as --catalog gave it; empty: the maker's catalogue.
ListSourceChoice ChooseListSource(std::string_view given);

// What one opening of the list needs: a client's set-up and the fetcher it points to.
struct ListSource {
  std::optional<CatalogClientSetup> setup;  // nothing when `problem` says why
  std::unique_ptr<Fetcher> fetcher;
  std::string problem;
};

// The system's fetcher, the default cache folder, the built-in keys.
ListSource OpenListSource(const ListSourceChoice& choice);

}  // namespace korvane
