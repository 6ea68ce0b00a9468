// The catalogue's firmware as the windows' list shows it: one row per version, newest
// first, each with what sets it apart for this charger.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "history/last_failed_update.h"
#include "protocol/firmware_version.h"

namespace korvane {

struct FirmwareRow {
  std::string version;   // "V 1.06-C", as the window shows the charger's
  std::string released;  // "2026-12-15"
  std::string notesEnglish;
  std::string notesChinese;
  bool onCharger = false;         // the version the ready charger reports
  bool olderThanCharger = false;  // allowed, but a step back
  bool lastFailed = false;        // the file the last failed update sent

  friend bool operator==(const FirmwareRow&, const FirmwareRow&) = default;
};

// `firmware` in the catalogue's order (newest first). The last failed update's file is
// known by its SHA-256, the same bytes wherever they came from; a record without one by
// its version and catalogue (`from`, compared with `source`).
std::vector<FirmwareRow> FirmwareRows(const std::vector<CatalogEntry>& firmware,
                                      const std::optional<FirmwareVersion>& charger,
                                      const std::optional<FailedUpdateFile>& lastFailed, const std::string& source);

// "on the charger", "older than the charger's, used by the last failed update": empty for a
// row with nothing to say.
std::string MarksText(const FirmwareRow& row);
// The notes, English then Chinese, a blank line between; "(no notes)" without either.
std::string NotesText(const FirmwareRow& row);

}  // namespace korvane
