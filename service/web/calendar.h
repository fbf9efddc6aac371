#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace step_service {

// The `count` days that end with `today` (YYYY-MM-DD), oldest first, in the same form; empty
// when `today` is not a date.
std::vector<std::string> DaysEndingWith(std::string_view today, int count);

}  // namespace step_service
