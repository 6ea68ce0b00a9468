/*
 * Turns catalogue entries into rows, keeping their order, and a row's marks and notes into the
 * texts shown for them. It keeps no state: what is known of the charger and the last failure comes
 * in with each call.
 */
#include "shells/firmware_list/firmware_rows.h"

#include "catalog/version_spelling.h"
#include "shells/firmware_list/firmware_list_texts.h"

namespace korvane {
namespace {

bool SentLastTime(const CatalogEntry& entry, const FailedUpdateFile& failed, const std::string& source) {
  // A recorded hash decides alone: if it differs, an equal version from the same source is still
  // not a match.
  if (!failed.sha256.empty()) return failed.sha256 == entry.sha256;
  return !failed.version.empty() && failed.version == CatalogVersionText(entry.version) && failed.from == source;
}

}  // namespace

std::vector<FirmwareRow> FirmwareRows(const std::vector<CatalogEntry>& firmware,
                                      const std::optional<FirmwareVersion>& charger,
                                      const std::optional<FailedUpdateFile>& lastFailed, const std::string& source) {
  std::vector<FirmwareRow> rows;
  rows.reserve(firmware.size());
  for (const CatalogEntry& entry : firmware) {
    FirmwareRow row;
    row.version = entry.version.Text();
    row.released = UtcDateText(entry.released);
    row.notesEnglish = entry.notes.english;
    row.notesChinese = entry.notes.chinese;
    // With the charger's version unknown, both marks stay false.
    if (charger) {
      row.onCharger = entry.version == *charger;
      row.olderThanCharger = CompareVersions(entry.version, *charger) < 0;
    }
    row.lastFailed = lastFailed && SentLastTime(entry, *lastFailed, source);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string MarksText(const FirmwareRow& row) {
  std::string marks;
  const auto add = [&](std::string_view mark) {
    // The comma goes in only before a second or later mark, so a lone mark stands bare.
    if (!marks.empty()) marks += ", ";
    marks += mark;
  };
  if (row.onCharger) add(kOnChargerMark);
  if (row.olderThanCharger) add(kOlderMark);
  if (row.lastFailed) add(kLastFailedMark);
  return marks;
}

std::string NotesText(const FirmwareRow& row) {
  if (row.notesEnglish.empty() && row.notesChinese.empty()) return std::string(kNoNotes);
  // At least one of the two is empty here, so joining them gives the other without a blank line.
  if (row.notesEnglish.empty() || row.notesChinese.empty()) return row.notesEnglish + row.notesChinese;
  return row.notesEnglish + "\n\n" + row.notesChinese;
}

}  // namespace korvane
