// For tests only, on Windows: keeps a test's daily run apart from the user's own, since Task
// Scheduler is shared by the whole account (on Linux the units follow XDG_CONFIG_HOME, which tests
// point at a throw-away home). No user setting reaches this.
#pragma once

#include <string>

struct ScheduleTestSettings {
  std::wstring taskName = {};  // the task's name instead of the built-in one; empty: built-in
};

// Replaces the settings made before; {} restores the built-in ones.
void SetScheduleTestSettings(const ScheduleTestSettings& settings);
