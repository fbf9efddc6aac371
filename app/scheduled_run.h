// The run the scheduler starts: retries, then tells the user the outcome and keeps a line of it.
#pragma once

#include <functional>

#include "app/command_result.h"

struct AttemptResult {
  CommandResult result;        // what the attempt printed and its status (0: all recorded)
  bool worthRetrying = false;  // no reply / service busy (HTTP 5xx) -- not a refusal
};

// The run the scheduler starts: calls attempt until it returns status 0 or a result not worth
// retrying, retrying a few times with growing pauses, then gives up for the day. Afterwards
// notifies the user of the outcome and appends one line to the run log beside the settings
// (kept bounded). Returns the last attempt's result (plus a note on retries in errors).
CommandResult RunScheduled(const std::function<AttemptResult()>& attempt);
