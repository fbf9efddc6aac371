// update-steps --history: the days the step service recorded for an account.
#pragma once

#include "app/command_arguments.h"
#include "app/command_line.h"

// Signs in to the step service in force with request's account and password (found as --submit
// finds them), reads the last `days` days and prints one line per recorded day, the oldest first,
// with a bar scaled to the largest count (block characters, '#' where standard output cannot
// show them), then the total and the average; json: the service's JSON as it came instead.
// Status 0 when the days came; 1 when they did not (the reason on standard error); 2 when there
// is no account or password to sign in with.
CommandResult RunHistoryCommand(const SubmitRequest& request, int days, bool json,
                                const LineReader& readLine);
