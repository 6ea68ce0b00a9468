#include "link/web/web_clock.h"

#include <emscripten.h>

namespace korvane {
namespace {

// performance.now() is monotonic; its milliseconds wrap at 2^32 like the desktop counters.
EM_JS(double, PageMilliseconds, (), { return Math.floor(performance.now()); });

// The page's timers (web/timers.js) keep their time in a tab the person has left, where
// the browser holds a page's own timers to about one a second.
EM_ASYNC_JS(void, PageSleep, (unsigned ms), {
  await Module.korvaneTimers.after(ms).done;
});

}  // namespace

std::uint32_t WebClock::TickCount() {
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(PageMilliseconds()));
}

void WebClock::Sleep(std::uint32_t ms) { PageSleep(ms); }

}  // namespace korvane
