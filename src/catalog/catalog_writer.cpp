/*
 * Builds the catalogue's JSON document in memory and returns it as text; ordered_json keeps the
 * fields in the order they are inserted here.
 */
#include "catalog/catalog_writer.h"

#include <nlohmann/json.hpp>

namespace korvane {

std::string WriteCatalog(const Catalog& catalog) {
  using Json = nlohmann::ordered_json;
  // Sorting works on a copy, so the caller's catalogue keeps its order.
  std::vector<CatalogEntry> firmware = catalog.firmware;
  SortNewestFirst(firmware);
  Json list = Json::array();
  for (const CatalogEntry& entry : firmware) {
    Json notes = Json::object();
    // An empty language is left out; with both empty, "notes" is still written, as {}.
    if (!entry.notes.english.empty()) notes["en"] = entry.notes.english;
    if (!entry.notes.chinese.empty()) notes["zh"] = entry.notes.chinese;
    list.push_back(Json{{"version", entry.version.Text()},
                        {"file", entry.file},
                        {"size", entry.size},
                        {"sha256", entry.sha256},
                        {"released", UtcDateText(entry.released)},
                        {"notes", notes}});
  }
  const Json document{{"format", catalog.format},
                      {"published", UtcTimeText(catalog.published)},
                      {"firmware", list}};
  // The `false` leaves non-ASCII text unescaped; `strict` makes dump throw on invalid UTF-8
  // instead of replacing it.
  return document.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

}  // namespace korvane
