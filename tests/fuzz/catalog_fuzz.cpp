// The catalogue reader fed arbitrary bytes, as a server could send them once a
// signature holds (or as a maker's hand-edited file arrives at korvane-catalog). Beyond
// not crashing: whatever is accepted keeps the format's promises (newest first, each
// version and file once, plain names, lower-case digests, sizes in range), writes back
// and reads back as the same catalogue; whatever is refused says why.
#include <set>
#include <string>

#include "catalog/catalog_json.h"
#include "catalog/catalog_limits.h"
#include "catalog/file_name_rule.h"
#include "catalog/version_spelling.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const CatalogReading reading = ReadCatalog({data, size});
  if (!reading.Ok()) {
    FUZZ_CHECK(reading.error.problem != FormatProblem::None);
    FUZZ_CHECK(!DescribeFormatError(reading.error).empty());
    return 0;
  }
  const Catalog& catalog = *reading.catalog;
  FUZZ_CHECK(catalog.format == kCatalogFormat);
  FUZZ_CHECK(catalog.firmware.size() <= kMaxFirmwareEntries);
  std::set<std::string> files;
  for (std::size_t i = 0; i < catalog.firmware.size(); ++i) {
    const CatalogEntry& entry = catalog.firmware[i];
    if (i > 0) FUZZ_CHECK(IsNewer(catalog.firmware[i - 1].version, entry.version));
    FUZZ_CHECK(IsPlainFileName(entry.file));
    FUZZ_CHECK(files.insert(entry.file).second);
    FUZZ_CHECK(entry.size >= 1 && entry.size <= kMaxFirmwareBytes);
    FUZZ_CHECK(entry.sha256.size() == 64);
    FUZZ_CHECK(entry.sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
    FUZZ_CHECK(ParseCatalogVersion(CatalogVersionText(entry.version)) == entry.version);
    FUZZ_CHECK(entry.notes.english.size() <= kMaxNotesBytes && entry.notes.chinese.size() <= kMaxNotesBytes);
  }
  const std::string written = WriteCatalog(catalog);
  const CatalogReading again =
      ReadCatalog({reinterpret_cast<const std::uint8_t*>(written.data()), written.size()});
  FUZZ_CHECK(again.Ok());
  FUZZ_CHECK(*again.catalog == catalog);
  return 0;
}
