// The update-steps program itself on the command line, in a throw-away home: what reaches the
// terminal (UTF-8), its exit statuses, the password read from a pipe, and many programs changing
// the settings at once. Compiled as UTF-8 (not system code): its literals are the bytes a terminal
// gets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "tests/support/change_under_way.h"
#include "tests/support/private_loopback.h"
#include "tests/support/service_on_port.h"
#include "tests/support/test_authority.h"
#include "tests/support/throwaway_home.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string out;  // bytes as they reach a terminal or pipe
  std::string err;
};

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// update-steps started with arguments and input on its standard input; Finish() waits for it.
// Its output goes to files named after `name` in the home.
class Started {
 public:
  Started(const ThrowawayHome& home, const std::string& name,
          const std::vector<std::string>& arguments, const std::string& input = "",
          const std::vector<std::string>& environment = {})
      : base_(fs::path(home.path()) / name) {
    std::ofstream(base_.string() + ".in", std::ios::binary) << input;
    pid_ = fork();
    if (pid_ != 0) return;
    for (const std::string& setting : environment) {
      const std::size_t sign = setting.find('=');
      if (sign == std::string::npos) {
        unsetenv(setting.c_str());
      } else {
        setenv(setting.substr(0, sign).c_str(), setting.substr(sign + 1).c_str(), 1);
      }
    }
    const int streams[] = {
        open((base_.string() + ".in").c_str(), O_RDONLY),
        open((base_.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
        open((base_.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int fd = 0; fd < 3; ++fd) dup2(streams[fd], fd);
    std::vector<char*> argv = {const_cast<char*>(UPDATE_STEPS_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(UPDATE_STEPS_PROGRAM, argv.data());
    _exit(127);
  }

  // Whether it has ended by now, without waiting.
  bool Ended() {
    if (run_.status != -1) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    Collect(status);
    return true;
  }

  ProgramRun Finish() {
    if (run_.status == -1) {
      int status;
      waitpid(pid_, &status, 0);
      Collect(status);
    }
    return run_;
  }

 private:
  void Collect(int status) {
    run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run_.out = FileBytes(base_.string() + ".out");
    run_.err = FileBytes(base_.string() + ".err");
  }

  fs::path base_;
  pid_t pid_ = -1;
  ProgramRun run_;
};

ProgramRun RunProgram(const ThrowawayHome& home, const std::vector<std::string>& arguments,
                      const std::string& input = "",
                      const std::vector<std::string>& environment = {}) {
  return Started(home, "run", arguments, input, environment).Finish();
}

fs::path SettingsFolder(const ThrowawayHome& home) {
  return fs::path(home.path()) / "Documents/Vormeth";
}

TEST(CommandLineProgram, HelpVersionAndBadArgumentsReachTheTerminalAsUtf8) {
  ThrowawayHome home;
  ProgramRun help = RunProgram(home, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("用法：\n  update-steps                         打开窗口\n"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("update-steps --version"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");

  ProgramRun version = RunProgram(home, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "update-steps " UPDATE_STEPS_VERSION "\n");
  EXPECT_EQ(version.err, "");

  ProgramRun bad = RunProgram(home, {"--submit", "--steps", "lots"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "update-steps: --steps 后面须是0到98800之间的整数，例如 --steps 8000。\n"
            "用法见 update-steps --help。\n");
  // None of them touched the settings folder.
  EXPECT_FALSE(fs::exists(fs::path(home.path()) / "Documents"));
}

TEST(CommandLineProgram, AccountsAddReadsThePasswordFromAPipe) {
  ThrowawayHome home;
  ProgramRun added = RunProgram(home, {"--accounts", "add", "张三"}, "secret\n");
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "已保存帐号“张三”。\n");
  const fs::path file = SettingsFolder(home) / "accounts.ini";
  struct stat entry;
  ASSERT_EQ(stat(file.c_str(), &entry), 0);
  EXPECT_EQ(entry.st_mode & 0777, 0600u);
  EXPECT_EQ(FileBytes(file).find("secret"), std::string::npos);

  ProgramRun listed = RunProgram(home, {"--accounts", "list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "张三\n");
}

// Qt ends a program that finds no display with an abort (status 134); this one says why.
TEST(CommandLineProgram, WithoutADisplayTheWindowSaysHowToUseTheCommandLine) {
  ThrowawayHome home;
  const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                              "XDG_SESSION_TYPE"};
  const struct {
    const char* what;
    std::vector<std::string> environment;
  } cases[] = {
      {"no display named", noDisplay},
      {"an X display nobody serves", {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DISPLAY=:65000"}},
      {"X named for Qt, but no display", {"DISPLAY", "QT_QPA_PLATFORM=xcb"}},
      {"a Wayland socket nobody serves",
       {"DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/nowhere/w"}},
  };
  for (const auto& c : cases) {
    ProgramRun run = RunProgram(home, {}, "", c.environment);
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(run.err,
              "update-steps: 没有找到可以显示窗口的显示器（DISPLAY 或 WAYLAND_DISPLAY）。\n"
              "不开窗口也能使用命令行，例如 update-steps --submit；用法见 update-steps --help。\n")
        << c.what;
  }
}

// A character GBK lacks would be stored and sent as '?': "한국" as "??", another account.
TEST(CommandLineProgram, TextGbkCannotHoldIsRefusedBeforeAnythingIsStored) {
  ThrowawayHome home;
  const fs::path accounts = SettingsFolder(home) / "accounts.ini";
  ASSERT_EQ(RunProgram(home, {"--accounts", "add", "??"}, "other\n").status, 0);
  const std::string before = FileBytes(accounts);
  const std::string password64k(64 * 1024, 'p');
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    std::string err;
  } cases[] = {
      {{"--accounts", "add", "한국"},
       "pw\n",
       "update-steps: 参数中的字符 U+D55C 无法使用：只能使用 GBK 字符集中的字符。\n"
       "用法见 update-steps --help。\n"},
      {{"--accounts", "remove", "한국"},
       "",
       "update-steps: 参数中的字符 U+D55C 无法使用：只能使用 GBK 字符集中的字符。\n"
       "用法见 update-steps --help。\n"},
      {{"--submit", "--account", "u_pä", "--password-stdin"},
       "pw\n",
       "update-steps: 参数中的字符 U+00E4 无法使用：只能使用 GBK 字符集中的字符。\n"
       "用法见 update-steps --help。\n"},
      {{"--accounts", "add", "walker"},
       "pä\n",
       "密码中的字符 U+00E4 无法使用：只能使用 GBK 字符集中的字符。帐号没有保存。\n"},
      {{"--submit", "--account", "walker", "--password-stdin"},
       "😀\n",
       "密码中的字符 U+1F600 无法使用：只能使用 GBK 字符集中的字符。步数没有发送。\n"},
      {{"--accounts", "add", "walker"},
       password64k + "p\r\n",
       "密码长于 65536 字节，没有使用。帐号没有保存。\n"},
  };
  for (const auto& c : cases) {
    ProgramRun run = RunProgram(home, c.arguments, c.input);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(FileBytes(accounts), before);
  EXPECT_FALSE(fs::exists(SettingsFolder(home) / "user.ini"));

  // A password of 64 KiB exactly is whole.
  ProgramRun longest = RunProgram(home, {"--accounts", "add", "walker"}, password64k + "\r\n");
  EXPECT_EQ(longest.status, 0) << longest.err;
}

// Each add reads accounts.ini, changes it and writes it back: 20 at once used to keep 6 or so.
TEST(CommandLineProgram, ParallelAddsKeepEveryAccount) {
  ThrowawayHome home;
  constexpr int kAdds = 20;
  std::vector<std::unique_ptr<Started>> adds;
  for (int i = 0; i < kAdds; ++i) {
    const std::string name = "runner" + std::to_string(i);
    adds.push_back(std::make_unique<Started>(home, name,
                                             std::vector<std::string>{"--accounts", "add", name},
                                             "pw" + std::to_string(i) + "\n"));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kAdds; ++i) {
    ProgramRun run = adds[i]->Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    expected.push_back("runner" + std::to_string(i));
  }
  ProgramRun listed = RunProgram(home, {"--accounts", "list"});
  std::vector<std::string> names;
  for (std::size_t start = 0, end; (end = listed.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    names.push_back(listed.out.substr(start, end - start));
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// Another program's change of accounts.ini under way: the add waits for it and then changes what
// that one wrote back, instead of having its own write overwritten.
TEST(CommandLineProgram, AnAddWaitsForAnotherProgramsChange) {
  ThrowawayHome home;
  const fs::path accounts = SettingsFolder(home) / "accounts.ini";
  PutFile(accounts, GbkFromUtf8("[帐号]\r\n"));
  ChangeUnderWay other(accounts, GbkFromUtf8("[帐号]\r\nother=0123\r\n"));
  Started add(home, "add", {"--accounts", "add", "walker"}, "pw\n");
  ASSERT_EQ(other.Finish(), 0);
  ProgramRun added = add.Finish();
  EXPECT_EQ(added.status, 0) << added.err;
  const std::string bytes = FileBytes(accounts);
  EXPECT_EQ(bytes.rfind(GbkFromUtf8("[帐号]\r\nother=0123\r\nwalker="), 0), 0u) << bytes;
}

// user.ini, changed by submissions that succeed (the account and its password) and by the window
// (the range): programs doing that at once lose neither change, and the account and the password
// stay a pair. Against the step service on the program's built-in port, on a loopback of the
// test's own.
// The service chosen with --service is the one every later start of the program talks to; the
// built-in port has nothing behind it in this loopback.
TEST(CommandLineProgram, TheChosenServiceHoldsForTheNextStart) {
  PrivateLoopback loopback;
  if (!loopback.why().empty()) GTEST_SKIP() << loopback.why();
  ThrowawayHome home;
  const std::string database = home.path() + "/steps.db";
  const std::string add = "printf 'pw\\n' | " STEP_SERVICE_PROGRAM " account add runner --db " +
                          database + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(add.c_str()), 0);
  const test_support::TestAuthority& authority = test_support::TestAuthority::Shared();
  constexpr int kPort = 9444;  // this loopback's own
  StepServiceOnPort service(STEP_SERVICE_PROGRAM, kPort, database,
                            fs::path(authority.caFile()).parent_path().string());
  ASSERT_TRUE(service.ready());
  const std::string address = "https://127.0.0.1:" + std::to_string(kPort);

  ProgramRun chosen = RunProgram(home, {"--service", address, "--trust", authority.caFile()});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  ProgramRun sent = RunProgram(
      home, {"--submit", "--account", "runner", "--password-stdin", "--steps", "777"}, "pw\n");
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(sent.out, "数据提交成功\n");
  // A pipe takes UTF-8: the bar in blocks.
  ProgramRun history = RunProgram(home, {"--history"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("    777  ██████████████████████████████\n"), std::string::npos)
      << history.out;

  ASSERT_EQ(RunProgram(home, {"--service", "default"}).status, 0);
  ProgramRun builtIn = RunProgram(home, {"--submit"});
  EXPECT_EQ(builtIn.status, 1);
  EXPECT_EQ(builtIn.err, "无法连接步数服务（" STEP_SERVICE_HOST "），请检查网络后再试。\n");
}

TEST(CommandLineProgram, SubmissionsAtOnceKeepUserIniWholeAndPaired) {
  const std::string host = STEP_SERVICE_HOST;
  if (std::string(LOCAL_TLS_DIR).empty() || host.rfind("127.0.0.1:", 0) != 0) {
    GTEST_SKIP() << "the program is built for " << host << " and an authority of its own";
  }
  PrivateLoopback loopback;
  if (!loopback.why().empty()) GTEST_SKIP() << loopback.why();
  ThrowawayHome home;
  constexpr int kSubmissions = 12;
  const std::string database = home.path() + "/steps.db";
  for (int i = 0; i < kSubmissions; ++i) {
    const std::string add = "printf 'pw" + std::to_string(i) +
                            "\\n' | " STEP_SERVICE_PROGRAM " account add runner" +
                            std::to_string(i) + " --db " + database + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(add.c_str()), 0);
  }
  StepServiceOnPort service(STEP_SERVICE_PROGRAM, std::stoi(host.substr(host.find(':') + 1)),
                            database, LOCAL_TLS_DIR);
  ASSERT_TRUE(service.ready());
  const fs::path settings = SettingsFolder(home) / "user.ini";
  PutFile(settings, GbkFromUtf8("[用户信息]\r\n随机小=100\r\n随机大=200\r\n"));

  // The window stores its range while a submission is under way.
  {
    ChangeUnderWay window(settings, GbkFromUtf8("[用户信息]\r\n随机小=300\r\n随机大=400\r\n"));
    Started submit(home, "submit", {"--submit", "--account", "runner0", "--password-stdin"},
                   "pw0\n");
    ASSERT_EQ(window.Finish(), 0);
    ProgramRun submitted = submit.Finish();
    EXPECT_EQ(submitted.status, 0) << submitted.err;
    const std::string bytes = Utf8FromGbk(FileBytes(settings));
    EXPECT_EQ(bytes.rfind("[用户信息]\r\n随机小=300\r\n随机大=400\r\n帐号=runner0\r\n密码=", 0), 0u)
        << bytes;
  }

  // Every account at once: the last one's account and password, side by side.
  std::vector<std::unique_ptr<Started>> submissions;
  for (int i = 0; i < kSubmissions; ++i) {
    const std::string name = "runner" + std::to_string(i);
    submissions.push_back(std::make_unique<Started>(
        home, name, std::vector<std::string>{"--submit", "--account", name, "--password-stdin"},
        "pw" + std::to_string(i) + "\n"));
  }
  for (auto& submission : submissions) {
    ProgramRun run = submission->Finish();
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // The account and password user.ini holds must still belong together: --submit alone sends
  // them (the password read back from its stored form), and the service accepts them.
  const std::string bytes = Utf8FromGbk(FileBytes(settings));
  EXPECT_EQ(bytes.rfind("[用户信息]\r\n随机小=300\r\n随机大=400\r\n帐号=runner", 0), 0u) << bytes;
  ProgramRun again = RunProgram(home, {"--submit"});
  EXPECT_EQ(again.status, 0) << bytes << again.out << again.err;
  EXPECT_EQ(again.out, "数据提交成功\n");
}

}  // namespace
