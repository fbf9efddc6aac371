// The texts of the timer and service units that run the program daily, and reading them back.
// Everything here is UTF-8, as systemd reads it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr char kTimerUnitName[] = "update-steps-daily.timer";
inline constexpr char kServiceUnitName[] = "update-steps-daily.service";

// The timer: daily at hour:minute, a few minutes' random delay, a missed day run at the next
// start of the user's manager.
std::string TimerUnitText(int hour, int minute);

// The service: runs command (an absolute program path, then its arguments) once, stopped if it
// is still running after an hour (its retries take about twenty minutes). Empty when a
// word holds a control character, which a unit file line cannot carry.
std::string ServiceUnitText(const std::vector<std::string>& command);

// hour and minute of a timer written by TimerUnitText; none for any other text.
std::optional<std::pair<int, int>> TimeOfTimer(const std::string& timerText);

// The command of a service written by ServiceUnitText; none for any other text.
std::optional<std::vector<std::string>> CommandOfService(const std::string& serviceText);
