/*
 * Parses and prints UTC dates and times in one fixed layout each, and words an age for people.
 * Both parsers settle the length first, then read digits at fixed columns through DateAtFront and
 * Digits, so no other spelling gets through.
 */
#include "catalog/utc_time.h"

#include <cstdio>

namespace korvane {
namespace {

// Exactly `count` decimal digits at `at`.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Signs and spaces are refused as well, since each character must be a digit. The counts used
  // here are at most 4, so value cannot overflow.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY-MM-DD" at the front of `text`, a day that exists.
std::optional<UtcDate> DateAtFront(std::string_view text) {
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  // The numbers are tested before the separators: a day read from columns 8 and 9 proves that
  // text[4] and text[7] exist.
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // The calendar decides here: 2024-02-29 passes, while 2026-02-29 has the right form but is
  // refused.
  if (!date.ok()) return std::nullopt;
  return UtcDate(date);
}

std::string Plural(long long count, const char* unit) {
  // Of the units AgeText passes, only "hour" takes "an".
  if (count == 1) return std::string(unit[0] == 'h' ? "an " : "a ") + unit;
  return std::to_string(count) + " " + unit + "s";
}

}  // namespace

std::optional<UtcDate> ParseUtcDate(std::string_view text) {
  if (text.size() != 10) return std::nullopt;
  return DateAtFront(text);
}

std::optional<UtcTime> ParseUtcTime(std::string_view text) {
  if (text.size() != 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != 'Z') {
    return std::nullopt;
  }
  const auto date = DateAtFront(text);
  const auto hours = Digits(text, 11, 2);
  const auto minutes = Digits(text, 14, 2);
  const auto seconds = Digits(text, 17, 2);
  // No leap second: nothing this program compares needs one, and a clock may not know it.
  if (!date || !hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
    return std::nullopt;
  }
  return UtcTime(*date) + std::chrono::hours(*hours) + std::chrono::minutes(*minutes) +
         std::chrono::seconds(*seconds);
}

std::string UtcDateText(UtcDate date) {
  const std::chrono::year_month_day ymd{date};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

std::string UtcTimeText(UtcTime time) {
  // Rounds down, not towards zero, so that times before 1970 come out right: one second before the
  // epoch is 23:59:59 on 1969-12-31.
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::hh_mm_ss clock{time - day};
  char text[16];
  std::snprintf(text, sizeof text, "T%02d:%02d:%02dZ", static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return UtcDateText(day) + text;
}

UtcTime UtcNow() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::string AgeText(std::chrono::seconds age) {
  using namespace std::chrono;
  // A negative age, as when this clock is behind the time compared, also ends here.
  if (age < minutes(1)) return "less than a minute";
  if (age < hours(1)) return Plural(duration_cast<minutes>(age).count(), "minute");
  // Hours run up to 47, so a single day is never named: 90 seconds gives "a minute", 30 hours "30
  // hours", and 48 hours "2 days".
  if (age < days(2)) return Plural(duration_cast<hours>(age).count(), "hour");
  return Plural(duration_cast<days>(age).count(), "day");
}

}  // namespace korvane
