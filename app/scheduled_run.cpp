/*
 * Runs the attempt and repeats it after each pause in RetryPauses while it fails and is worth
 * retrying. It then adds a note on the retries to errors, notifies the user, and appends one
 * time-stamped line to the run log that joins output and errors. Tests swap the pauses through the
 * shared testSettings, which RetryPauses reads on each run.
 */
#include "app/scheduled_run.h"

#include "app/app_testing.h"
#include "app/run_log.h"
#include "platform/clock/clock.h"
#include "platform/notify/notify.h"

#include <ctime>
#include <string>
#include <vector>

namespace {

// A busy or unreachable service is often back within minutes; after these the day is given up.
constexpr std::uint32_t kMinute = 60'000;
const std::vector<std::uint32_t> kBuiltInPauses = {kMinute, 5 * kMinute, 15 * kMinute};
AppTestSettings testSettings;

const std::vector<std::uint32_t>& RetryPauses() {
  return testSettings.retryPauses.empty() ? kBuiltInPauses : testSettings.retryPauses;
}

Text LocalTimeText() {
  std::time_t now = std::time(nullptr);
  char text[32] = {};
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  }
  return text;
}

// The lines of output and errors as one, "; " between them.
Text JoinedLines(const CommandResult& result) {
  Text joined;
  for (const Text& part : {result.output, result.errors}) {
    for (const Text& line : SplitText(part, "\n")) {
      Text trimmed = TrimText(ReplaceText(line, "\r", ""));
      if (trimmed.empty()) continue;
      joined += (joined.empty() ? "" : "; ") + trimmed;
    }
  }
  return joined;
}

}  // namespace

void SetAppTestSettings(const AppTestSettings& settings) { testSettings = settings; }

CommandResult RunScheduled(const std::function<AttemptResult()>& attempt) {
  const std::vector<std::uint32_t>& pauses = RetryPauses();
  AttemptResult last = attempt();
  std::size_t retries = 0;
  // With the three built-in pauses there are at most four attempts; a result not worth retrying
  // ends the loop at once, even after earlier retries.
  while (last.result.status != 0 && last.worthRetrying && retries < pauses.size()) {
    Sleep(pauses[retries++]);
    last = attempt();
  }
  CommandResult result = last.result;
  bool succeeded = result.status == 0;
  // Example: two retries and then a refusal give "第 3 次尝试得到答复，不再重试"; a failure still worth
  // retrying after every pause names the retry count instead.
  if (!succeeded && last.worthRetrying) {
    result.errors += "重试 " + std::to_string(retries) + " 次后仍未成功，今天不再尝试。\n";
  } else if (retries > 0) {
    result.errors += "第 " + std::to_string(retries + 1) + " 次尝试" +
                     (succeeded ? "成功" : "得到答复，不再重试") + "。\n";
  }

  Text outcome = succeeded ? "步数已更新" : "步数更新失败";
  Text details = JoinedLines(result);
  bool notified = NotifyUser(outcome, details.empty() ? outcome : details);

  Text line = LocalTimeText() + " " + outcome + ": " + details;
  if (!notified) line += "（未能显示通知）";
  if (!AppendRunLog(RunLogPath(), line)) {
    result.errors += "无法写入运行记录 " + RunLogPath() + "。\n";
  }
  return result;
}
