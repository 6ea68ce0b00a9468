/*
 * Looks up a catalogue's entries by exact version and orders them newest first, leaving equal
 * versions in their given order.
 */
#include "catalog/catalog.h"

#include <algorithm>

#include "catalog/version_spelling.h"

namespace korvane {

const CatalogEntry* Catalog::Find(const FirmwareVersion& version) const {
  // The returned pointer leads into firmware, so changing that vector can invalidate it.
  for (const CatalogEntry& entry : firmware) {
    if (entry.version == version) return &entry;
  }
  return nullptr;
}

void SortNewestFirst(std::vector<CatalogEntry>& firmware) {
  std::stable_sort(firmware.begin(), firmware.end(),
                   [](const CatalogEntry& a, const CatalogEntry& b) { return IsNewer(a.version, b.version); });
}

}  // namespace korvane
