/*
 * Carries site files, kept copies and addresses between C++ and the page's JavaScript. A fetch
 * crosses in steps: the awaited call leaves its result in one shared slot on Module, short
 * synchronous calls read the code and size from it, and the last one copies the bytes out and
 * clears it. Fetch keeps to that order, because nothing can be read from the slot once it is
 * cleared.
 */
#include "shells/web/site_files.h"

#include <emscripten.h>

namespace korvane::page {
namespace {

// The outcome's status as a number (0 ok, 1 not found, 2 another answer, 3 no answer, 4
// too large), the bytes waiting in Module.korvaneFetched until copied out.
EM_ASYNC_JS(int, PageFetchSiteFile, (const char* path, double limit, int kept), {
  const got = kept !== 0 ? await Module.korvanePage.keptSiteFile(UTF8ToString(path), limit)
                         : await Module.korvanePage.fetchSiteFile(UTF8ToString(path), limit);
  Module.korvaneFetched = got;
  return { ok: 0, 'not-found': 1, server: 2, network: 3, 'too-large': 4 }[got.status];
});
EM_JS(int, FetchedHttpStatus, (), { return Module.korvaneFetched.code | 0; });
EM_JS(int, FetchedSize, (), { return Module.korvaneFetched.bytes ? Module.korvaneFetched.bytes.length : 0; });
EM_JS(void, FetchedBytes, (unsigned char* destination), {
  if (Module.korvaneFetched.bytes) HEAPU8.set(Module.korvaneFetched.bytes, destination);
  Module.korvaneFetched = null;
});
EM_JS(int, SiteAddressLength, (const char* path), {
  return lengthBytesUTF8(new URL(UTF8ToString(path), document.baseURI).href);
});
EM_JS(void, SiteAddressText, (const char* path, char* destination, int size), {
  stringToUTF8(new URL(UTF8ToString(path), document.baseURI).href, destination, size);
});

// slice copies the bytes out of the module's memory, so the page works on an array of its own
// while the call waits.
EM_ASYNC_JS(void, PageKeepSiteFile, (const char* path, const unsigned char* bytes, int size), {
  await Module.korvanePage.keepSiteFile(UTF8ToString(path), HEAPU8.slice(bytes, bytes + size));
});

SiteFetch Fetch(const std::string& path, std::size_t limit, bool kept) {
  SiteFetch fetched;
  // These numbers must stay in step with the table in PageFetchSiteFile; 3 falls to the default.
  switch (PageFetchSiteFile(path.c_str(), static_cast<double>(limit), kept ? 1 : 0)) {
    case 0: fetched.status = SiteFetchStatus::Ok; break;
    case 1: fetched.status = SiteFetchStatus::NotFound; break;
    case 2: fetched.status = SiteFetchStatus::ServerError; break;
    case 4: fetched.status = SiteFetchStatus::TooLarge; break;
    default: fetched.status = SiteFetchStatus::NoNetwork; break;
  }
  fetched.httpStatus = FetchedHttpStatus();
  // Sized before the copy, as FetchedBytes writes straight into this memory. That call is made
  // after a failure too, since it also clears the slot.
  if (fetched.status == SiteFetchStatus::Ok) fetched.bytes.resize(static_cast<std::size_t>(FetchedSize()));
  FetchedBytes(fetched.bytes.data());
  return fetched;
}

}  // namespace

SiteFetch FetchFromSite(const std::string& path, std::size_t limit) { return Fetch(path, limit, false); }

SiteFetch KeptCopy(const std::string& path, std::size_t limit) { return Fetch(path, limit, true); }

void KeepForOffline(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  PageKeepSiteFile(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

std::string SiteAddress(const std::string& path) {
  // The length leaves out the closing zero that stringToUTF8 writes, hence one byte more: a
  // 40-byte address gets a 41-byte buffer, and pop_back brings the string back to 40.
  std::string text(static_cast<std::size_t>(SiteAddressLength(path.c_str())) + 1, '\0');
  SiteAddressText(path.c_str(), text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

}  // namespace korvane::page
