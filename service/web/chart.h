#pragma once

#include <optional>
#include <string>
#include <vector>

namespace step_service {

struct ChartDay {
  std::string date;          // YYYY-MM-DD
  std::optional<int> steps;  // nothing when the day has no record
};

// The days (oldest first, the last one today) as an SVG bar chart drawn here, each recorded
// day a bar that shows its count on hover and keyboard focus, followed by the same figures in
// a table for screen readers. Days without a record stay empty. `title` names both.
std::string StepChart(const std::vector<ChartDay>& days, const std::string& title);

}  // namespace step_service
