/*
 * Fetches the step days the service recorded for an account and prints them as a text chart or as
 * the raw JSON. Credentials are found the way --submit finds them. The chart scales every bar to
 * the day with the most steps and ends with the total and a rounded average. A missing credential
 * gives status 2, and a failed fetch gives status 1 with the reason escaped.
 */
#include "app/history_command.h"

#include <algorithm>

#include "app/outside_text.h"
#include "app/submit_command.h"
#include "platform/console/console.h"
#include "submit/step_history.h"

namespace {

constexpr long long kLongestBar = 30;
const Text kBlock = "█";

// Rounds up: with a largest day of 9000 and a day of 300, (300 * 30 + 8999) / 9000 = 1 block,
// while the largest day gets the full 30 and a zero day gets none.
Text Bar(long long steps, long long largest, const Text& block) {
  // Every day with steps shows at least one block.
  long long blocks = largest > 0 ? (steps * kLongestBar + largest - 1) / largest : 0;
  Text bar;
  for (long long i = 0; i < blocks; ++i) bar += block;
  return bar;
}

Text Count(long long steps) { return NumberToText(static_cast<double>(steps)); }

Text DaysTable(const std::vector<RecordedDay>& days) {
  if (days.empty()) return "这段时间没有记录。\n";
  // Falls back to '#' when standard output cannot show the block character.
  const Text block = ConsoleCanShow(ConsoleStream::output, kBlock) ? kBlock : Text("#");
  long long largest = 0, total = 0;
  for (const RecordedDay& day : days) {
    largest = std::max(largest, day.steps);
    total += day.steps;
  }
  Text table;
  for (const RecordedDay& day : days) {
    Text count = Count(day.steps);
    // Pads so that counts of up to seven characters end in one column after the date.
    table += WithControlsEscaped(day.date) + BlankText(7 - static_cast<int>(count.size())) + count +
             "  " + Bar(day.steps, largest, block) + "\n";
  }
  const long long count = static_cast<long long>(days.size());
  return table + "共 " + Count(count) + " 天有记录，合计 " + Count(total) + " 步，平均每天 " +
         Count((total + count / 2) / count) + " 步。\n";
}

}  // namespace

CommandResult RunHistoryCommand(const SubmitRequest& request, int days, bool json,
                                const LineReader& readLine) {
  const Credentials credentials = FindCredentials(request, readLine);
  if (!credentials.problem.empty()) return {2, Text(), credentials.problem + "\n"};
  const StepHistory history = FetchStepHistory(credentials.account, credentials.password, days);
  // Control characters in the reason are escaped before it reaches standard error.
  if (!history.received) return {1, Text(), WithControlsEscaped(HistoryProblem(history)) + "\n"};
  // The JSON goes out unchanged, with only a line break added.
  if (json) return {0, history.json + "\n", Text()};
  return {0, DaysTable(history.days), Text()};
}
