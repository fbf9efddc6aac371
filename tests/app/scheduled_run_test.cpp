// The run the scheduler starts: retries, the notification and the run log.
#include "app/scheduled_run.h"

#include "app/app_testing.h"
#include "app/data_directory.h"
#include "app/run_log.h"
#include "app/settings_file.h"
#include "platform/codepage/codepage.h"
#include "tests/support/notification_server.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The run log's path relative to the root.
constexpr char kLog[] = "home/u/Documents/Vormeth/run.log";

// Reinterprets a char8_t literal as bytes, to compare with UTF-8 in std::string.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Splits on CRLF only: a lone LF stays inside a line and a tail without CRLF is dropped; an empty
// log gives no lines.
std::vector<std::string> LogLines(const std::string& log) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(log.substr(start, end - start));
  }
  return lines;
}

class ScheduledRun : public TempRoot {
 protected:
  // No bus address is left in the environment, so notifications fail unless a test sets one; three
  // retry pauses allow one attempt plus three retries.
  void SetUp() override {
    TempRoot::SetUp();
    SaveEnv("XDG_RUNTIME_DIR", std::nullopt);
    SaveEnv("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    SetDataDirectory();
    SetAppTestSettings({.retryPauses = {10, 20, 30}});
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp.
    SetAppTestSettings({});
    ReleaseDataDirectory();
    TempRoot::TearDown();
  }

  // An attempt function that gives the results in turn and counts its calls.
  std::function<AttemptResult()> Attempts(std::vector<AttemptResult> results) {
    calls = 0;
    // The lambda holds its own copy of results; once calls passes the last index the last result
    // repeats, so {kBusy} is busy on every call.
    return [this, results] { return results[std::min<std::size_t>(calls++, results.size() - 1)]; };
  }

  // The log's lines as GBK, to compare with this file's literals.
  std::string LogText() const { return GbkFromUtf8(FileBytes(kLog)); }

  std::size_t calls = 0;
};

// Each is a command result (status, output, errors) and a flag for whether it is worth another
// try; only kBusy sets it.
const AttemptResult kRecorded{{0, "13800138000: 数据提交成功\n", ""}, false};
const AttemptResult kRefused{{1, "", "13800138000: 密码错误\n"}, false};
const AttemptResult kBusy{{1, "", "服务繁忙，请稍后再试\n"}, true};

TEST_F(ScheduledRun, RetriesOnlyWhatIsWorthRetryingThenGivesUpForTheDay) {
  struct Case {
    const char* what;
    std::vector<AttemptResult> results;
    std::size_t calls;
    int status;
    std::string errorsEnd;
    std::string logOutcome;
  };
  // Per case: the attempts, how many get made, the status, how the errors end and what the log
  // line holds.
  const std::vector<Case> cases = {
      {"recorded at once", {kRecorded}, 1, 0, "", "步数已更新: 13800138000: 数据提交成功"},
      {"a refusal is final",
       {kRefused, kRecorded},
       1,
       1,
       "13800138000: 密码错误\n",
       "步数更新失败: 13800138000: 密码错误"},
      {"busy, then recorded", {kBusy, kRecorded}, 2, 0, "第 2 次尝试成功。\n", "步数已更新"},
      {"busy, then refused",
       {kBusy, kRefused},
       2,
       1,
       "第 2 次尝试得到答复，不再重试。\n",
       "步数更新失败: 13800138000: 密码错误"},
      {"busy all day",
       {kBusy},
       4,
       1,
       "重试 3 次后仍未成功，今天不再尝试。\n",
       "步数更新失败: 服务繁忙，请稍后再试; 重试 3 次后仍未成功，今天不再尝试。"},
  };
  // All cases share one log, so case i must leave exactly i + 1 lines and its own outcome on the
  // last.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    CommandResult result = RunScheduled(Attempts(c.results));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(result.status, c.status);
    // Only the tail of the errors the size of errorsEnd is compared; an empty errorsEnd always
    // matches.
    EXPECT_EQ(result.errors.substr(result.errors.size() -
                                   std::min(result.errors.size(), c.errorsEnd.size())),
              c.errorsEnd);
    std::vector<std::string> lines = LogLines(LogText());
    ASSERT_EQ(lines.size(), i + 1);
    // Each line starts with a local-style timestamp, YYYY-MM-DD HH:MM:SS and a space.
    EXPECT_TRUE(
        std::regex_search(lines.back(), std::regex("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ")))
        << lines.back();
    EXPECT_TRUE(Has(lines.back(), c.logOutcome)) << lines.back();
    // No session bus here: the log says the user was not told.
    EXPECT_TRUE(Has(lines.back(), "（未能显示通知）")) << lines.back();
  }
}

TEST_F(ScheduledRun, TheOutcomeReachesTheDesktopNotificationService) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  NotificationServer server(bus.address(), NotificationServer::Behaviour::kAnswers);
  ASSERT_TRUE(server.ready());
  // Set after the server is ready, so RunScheduled finds the bus through the environment.
  SaveEnv("DBUS_SESSION_BUS_ADDRESS", bus.address());

  RunScheduled(Attempts({kRecorded}));
  RunScheduled(Attempts({kRefused}));
  // One notification per run, in order, with summary and body split from the outcome.
  auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].summary, Utf8(u8"步数已更新"));
  EXPECT_EQ(received[0].body, Utf8(u8"13800138000: 数据提交成功"));
  EXPECT_EQ(received[1].summary, Utf8(u8"步数更新失败"));
  EXPECT_EQ(received[1].body, Utf8(u8"13800138000: 密码错误"));
  EXPECT_FALSE(Has(LogText(), "未能显示通知"));
}

TEST_F(ScheduledRun, TheLogKeepsTheLastHundredLinesForItsOwnerAlone) {
  // kRunLogLines + 5 appends: the five oldest go, so "run 6" through "run 105" remain, which holds
  // only with kRunLogLines at 100.
  for (int run = 1; run <= kRunLogLines + 5; ++run) {
    ASSERT_TRUE(AppendRunLog(RunLogPath(), "run " + std::to_string(run)));
  }
  std::vector<std::string> lines = LogLines(FileBytes(kLog));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRunLogLines));
  EXPECT_EQ(lines.front(), "run 6");
  EXPECT_EQ(lines.back(), "run 105");
  struct stat entry;
  ASSERT_EQ(stat((root / kLog).c_str(), &entry), 0);
  // A log the program creates gets mode 0600.
  EXPECT_EQ(entry.st_mode & 0777, 0600u);

  // A mode the user chose stays; line breaks inside a line and overlong lines do not break the
  // one-line-per-run layout, and a cut never splits a character.
  chmod((root / kLog).c_str(), 0640);
  // The limit leaves one byte after the x's, too few for the first multibyte character, so the
  // whole suffix is cut and the line equals overlong.
  Text overlong(kRunLogLineBytes - 1, 'x');
  ASSERT_TRUE(AppendRunLog(RunLogPath(), "a\r\nb\nc"));
  ASSERT_TRUE(AppendRunLog(RunLogPath(), overlong + "步数"));
  lines = LogLines(FileBytes(kLog));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRunLogLines));
  // Each CR and each LF turns into one space: CRLF becomes two spaces, a lone LF one.
  EXPECT_EQ(lines[kRunLogLines - 2], "a  b c");
  EXPECT_EQ(lines.back(), overlong);
  ASSERT_EQ(stat((root / kLog).c_str(), &entry), 0);
  // Rewriting the log kept the 0640 set above.
  EXPECT_EQ(entry.st_mode & 0777, 0640u);
}

// The log is the program's own text file: UTF-8, as `cat run.log` shows it on Linux. A log an
// earlier version wrote in GBK is taken over.
TEST_F(ScheduledRun, TheLogIsUtf8AndTakesOverAGbkLog) {
  std::filesystem::create_directories(root / "home/u/Documents/Vormeth");
  // Written as GBK; the append converts the earlier line too, so the whole file ends up UTF-8.
  PutFile(kLog, "2024-01-02 03:04:05 步数已更新: a: 数据提交成功\r\n");  // GBK (system code)
  ASSERT_TRUE(AppendRunLog(RunLogPath(), "步数更新失败: 帐号或密码错误"));
  EXPECT_EQ(FileBytes(kLog), Utf8(u8"2024-01-02 03:04:05 步数已更新: a: 数据提交成功\r\n"
                                  u8"步数更新失败: 帐号或密码错误\r\n"));
  ASSERT_TRUE(AppendRunLog(RunLogPath(), "a\x1B[2Jb"));
  // The ESC byte is written out as the four characters \x1B, not as the control byte.
  EXPECT_EQ(LogLines(FileBytes(kLog)).back(), "a\\x1B[2Jb");
}

TEST_F(ScheduledRun, ALogThatCannotBeWrittenIsReportedAndTheResultKept) {
  std::filesystem::create_directories(root / "home/u/Documents/Vormeth");
  PutFile(kLog, "earlier\r\n");
  // A read-only log: the run's status and output are kept, the errors note the write failure, and
  // the file stays as it was.
  chmod((root / kLog).c_str(), 0444);
  CommandResult result = RunScheduled(Attempts({kRecorded}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kRecorded.result.output);
  EXPECT_TRUE(Has(result.errors, "无法写入运行记录")) << result.errors;
  EXPECT_EQ(FileBytes(kLog), "earlier\r\n");

  // Something there that cannot be read is not replaced by a fresh log.
  std::filesystem::remove(root / kLog);
  // A folder where the log should be is left in place with its contents, and the write is reported
  // as failed.
  std::filesystem::create_directories(root / kLog / "kept");
  EXPECT_TRUE(Has(RunScheduled(Attempts({kRecorded})).errors, "无法写入运行记录"));
  EXPECT_TRUE(std::filesystem::exists(root / kLog / "kept"));
}

}  // namespace
