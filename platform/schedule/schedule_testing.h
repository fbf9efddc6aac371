// For tests only, on Windows: keeps a test's daily run apart from the user's own, since Task
// Scheduler is shared by the whole account (on Linux the units follow XDG_CONFIG_HOME, which tests
// point at a throw-away home). No user setting reaches this.
#pragma once

#include <string>

// The task's name instead of the built-in one; an empty name restores it.
void NameDailyRunForTesting(const std::wstring& name);
