#include "link/web/web_clock.h"

#include <emscripten.h>

namespace korvane {
namespace {

// performance.now() is monotonic; its milliseconds wrap at 2^32 like the desktop counters.
EM_JS(double, PageMilliseconds, (), { return Math.floor(performance.now()); });

EM_ASYNC_JS(void, PageSleep, (unsigned ms), {
  await new Promise((resolve) => setTimeout(resolve, ms));
});

}  // namespace

std::uint32_t WebClock::TickCount() {
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(PageMilliseconds()));
}

void WebClock::Sleep(std::uint32_t ms) { PageSleep(ms); }

}  // namespace korvane
