// Firmware catalogues served for real on 127.0.0.1 for the window's firmware list: one
// server for the whole test run (it makes its certificates when it starts), each test
// publishing in a folder of its own, so that each is its own source with its own cache.
// Signed with the build's test key, which the programs of a test build trust.
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog_json.h"
#include "catalog/platform_crypto.h"
#include "catalog/version_spelling.h"
#include "integration/catalog/served_catalog.h"

namespace korvane::testing {

inline ServedCatalog& CatalogServer() {
  static ServedCatalog server;
  return server;
}

struct ListedFirmware {
  std::string version;  // "1.06-C"
  std::string content;  // the update file's text
  std::string released;
  FirmwareNotes notes;
};

// Publishes `folder`/CATALOG.json listing `firmware` (files named kv-VERSION.tp), signed;
// gives the catalogue's address.
inline std::string PublishFirmware(const std::string& folder, const std::vector<ListedFirmware>& firmware,
                                   const std::string& published = "2026-12-16T10:00:00Z") {
  const ServedCatalog& server = CatalogServer();
  Catalog catalog;
  catalog.published = *ParseUtcTime(published);
  for (const ListedFirmware& listed : firmware) {
    CatalogEntry entry;
    entry.version = *ParseCatalogVersion(listed.version);
    entry.file = "kv-" + listed.version + ".tp";
    entry.size = listed.content.size();
    entry.sha256 = HexText(*Sha256Of(AsBytes(listed.content)));
    entry.released = *ParseUtcDate(listed.released);
    entry.notes = listed.notes;
    catalog.firmware.push_back(entry);
    server.Put(folder + "/" + entry.file, listed.content);
  }
  const std::string text = WriteCatalog(catalog);
  server.Put(folder + "/CATALOG.json", text);
  server.Put(folder + "/CATALOG.json.sig", server.Signer().Sign(text));
  return server.Http(folder + "/CATALOG.json");
}

}  // namespace korvane::testing
