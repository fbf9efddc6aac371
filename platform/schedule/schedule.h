// The daily run of this program, registered with the platform's own scheduler for the current user
// only: a systemd user timer on Linux, a Task Scheduler task on Windows. One such run exists at a
// time; registering replaces it. Texts are GBK.
#pragma once

#include <optional>

#include "text/text.h"

// The run starts up to this many minutes after its time, so that not every user's run reaches the
// step service in the same second.
inline constexpr int kRandomDelayMinutes = 5;

struct DailyRun {
  int hour = 0;         // 0-23, local time
  int minute = 0;       // 0-59
  TextArray arguments;  // what the program is started with, after its own path
  Text program;         // the program started (read back; registering uses ProgramToRun())
};

struct SchedulerResult {
  bool done = false;
  Text note;  // lines for the user, each ending in "\n": where it went, what failed, what to do
};

// The program a registered run starts: this one, by its full path.
Text ProgramToRun();

// Registers run (replacing an earlier one) and makes it active. Not done, with the reason in the
// note, when it could not be registered or not made active (the note says what to do by hand).
SchedulerResult RegisterDailyRun(const DailyRun& run);

// The registered run; none when nothing is registered. note (when given) receives where it lives
// and whether the scheduler has it active.
std::optional<DailyRun> RegisteredDailyRun(Text* note);

// Removes the registered run; done also when there was none.
SchedulerResult RemoveDailyRun();
