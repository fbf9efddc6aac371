// The days the step service recorded for an account, through its history API: sign in for a
// session, read the days, sign out.
#pragma once

#include <cstdint>
#include <vector>

#include "text/text.h"

// The days of the history API's range, 1 to 366.
inline constexpr int kFewestHistoryDays = 1;
inline constexpr int kMostHistoryDays = 366;

struct RecordedDay {
  Text date;            // YYYY-MM-DD
  long long steps = 0;  // the count last recorded that day
};

struct StepHistory {
  bool received = false;          // the days came: json and days hold them
  Text json;                      // the history reply as it came (GBK)
  std::vector<RecordedDay> days;  // the recorded days among the last N, the oldest first
  // When they did not come: the service's msg (a refusal, e.g. 帐号或密码错误), or empty with
  // the internet client's error code (failure) or the reply's HTTP status (status).
  Text message;
  std::uint32_t failure = 0;
  int status = 0;
};

// Signs in to the step service in force as account (POST /api/session, the password only in the
// request's JSON body), reads the last `days` days (GET /api/history?days=N) and signs out again
// (DELETE /api/session), whatever the reading gave. The session's cookie is kept to these three
// requests. Blocks until done; each request ends with the deadline of a submission at the latest.
StepHistory FetchStepHistory(const Text& account, const Text& password, int days);

// Why the days did not come, for the user: the service's msg when it gave one, else what kept
// its reply away.
Text HistoryProblem(const StepHistory& history);
