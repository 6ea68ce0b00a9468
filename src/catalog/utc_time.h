// The catalogue's times: when it was published, an RFC 3339 time in UTC written with a
// 'Z' and whole seconds ("2026-12-17T23:55:14Z"), and each firmware's release date
// ("2026-12-17"). One spelling each, so that every reader of a catalogue (this program,
// the web page, a maker's script) takes a time the same way.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

using UtcTime = std::chrono::sys_seconds;
using UtcDate = std::chrono::sys_days;

std::optional<UtcTime> ParseUtcTime(std::string_view text);
std::string UtcTimeText(UtcTime time);
std::optional<UtcDate> ParseUtcDate(std::string_view text);
std::string UtcDateText(UtcDate date);

// Now, to the second: the clock a catalogue's age is measured with, unless a test gives
// its own.
UtcTime UtcNow();

// "3 days", "5 hours", "a minute": how long ago something was, for people.
std::string AgeText(std::chrono::seconds age);

}  // namespace korvane
