// For tests only: shortens the pauses between the tries of a scheduled run, and names the folder
// of the system-wide service.ini. No user setting reaches this.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "text/text.h"

struct AppTestSettings {
  // The pauses in milliseconds before the second, third, ... try (their count is the number of
  // retries); empty: the built-in 1, 5 and 15 minutes.
  std::vector<std::uint32_t> retryPauses = {};
};

// Replaces the settings made before; {} restores the built-in ones.
void SetAppTestSettings(const AppTestSettings& settings);

// The folder (Windows form) whose service.ini stands for the system-wide one; none: the real one.
void SetSystemSettingsFolderForTests(const std::optional<Text>& folder);
