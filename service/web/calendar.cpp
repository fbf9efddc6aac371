/*
 * Lists consecutive calendar days ending at a given YYYY-MM-DD day, using std::chrono for the
 * arithmetic.
 */
#include "service/web/calendar.h"

#include <chrono>
#include <cstdio>

namespace step_service {

std::vector<std::string> DaysEndingWith(std::string_view today, int count) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  const std::string text(today);
  // The widths are maxima, so single-digit fields such as "2026-3-1" also parse.
  if (std::sscanf(text.c_str(), "%4d-%2u-%2u", &year, &month, &day) != 3) return {};
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                         std::chrono::day(day)};
  // Rejects a day that does not exist, such as February 30.
  if (!date.ok()) return {};
  std::vector<std::string> days;
  const std::chrono::sys_days last(date);
  // Counts down so the oldest day comes first. For the 1st of March in a non-leap year and count
  // 3, this gives 02-27, 02-28, 03-01. A count of 0 or less gives an empty list.
  for (int back = count - 1; back >= 0; --back) {
    const std::chrono::year_month_day each(last - std::chrono::days(back));
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%04d-%02u-%02u", static_cast<int>(each.year()),
                  static_cast<unsigned>(each.month()), static_cast<unsigned>(each.day()));
    days.emplace_back(formatted);
  }
  return days;
}

}  // namespace step_service
