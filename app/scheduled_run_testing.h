// For tests only: shortens the pauses between the tries of a scheduled run. No user setting
// reaches this.
#pragma once

#include <cstdint>
#include <vector>

// The pauses in milliseconds before the second, third, ... try (their count is the number of
// retries); an empty list restores the built-in 1, 5 and 15 minutes.
void SetRetryPausesForTesting(const std::vector<std::uint32_t>& pauses);
