// The daily run of this program, registered with the platform's own scheduler for this user.
#pragma once

#include <optional>
#include <utility>

#include "app/command_result.h"

struct DailySchedule {
  int hour = 0;                                          // 0-23
  int minute = 0;                                        // 0-59
  std::optional<std::pair<long long, long long>> range;  // --range LO-HI, when given
  bool all = false;                                      // --all
};

// --schedule HH:MM [--range LO-HI] [--all]: registers, with the platform's own scheduler and for
// this user only, a daily run of this program as
//   update-steps --submit --scheduled [--range LO-HI] [--all]
// replacing any earlier one. Status 0 and what was registered; 1 and the reason otherwise.
CommandResult ScheduleDailyRun(const DailySchedule& schedule);

// --schedule alone: what is registered, or that nothing is; status 0.
CommandResult ShowDailySchedule();

// --unschedule: removes it (status 0 also when nothing was registered; 1 when it could not be
// removed, with the reason).
CommandResult UnscheduleDailyRun();
