// update-steps on the command line, called in process against the real step service: --submit
// with its refusals, --all, the accounts file, the settings file it leaves, bad arguments.
// The same program runs in the Windows leg against the service tools/test_windows.sh starts.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/app_testing.h"
#include "app/data_directory.h"
#include "app/service_setting.h"
#include "platform/codepage/codepage.h"
#include "submit/password_scramble.h"
#include "submit/step_service.h"
#include "submit/submit_testing.h"
#include "tests/app/step_service_fixture.h"

#ifndef _WIN32
#include "tests/app/scripted_service.h"
#endif

namespace {

namespace fs = std::filesystem;

class CommandLine : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    service = new StepServiceForTests;
    if (!service->Start(&serviceMissing)) serviceMissing += " ";
  }
  static void TearDownTestSuite() {
    service->Stop();
    delete service;
  }

  void SetUp() override {
    if (!serviceMissing.empty()) GTEST_SKIP() << serviceMissing;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::temp_directory_path() / (std::string("command-line-") + test->name());
    fs::remove_all(folder);
    ASSERT_TRUE(fs::create_directories(folder));
    DataDirectory = WindowsForm(folder);
  }
  void TearDown() override {
    UseBuiltInStepService();
    SetSystemSettingsFolderForTests(std::nullopt);
    DataDirectory.clear();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  static Text WindowsForm(const fs::path& path) {
#ifdef _WIN32
    return GbkFromUtf16(path.u16string());
#else
    Text form = "Z:" + path.string();
    std::replace(form.begin(), form.end(), '/', '\\');
    return form;
#endif
  }

  // Runs the command line with input as the line standard input gives.
  static CommandResult Run(const TextArray& arguments, const Text& input = Text()) {
    return RunCommandLine(arguments, [&input](const Text&) { return InputLine{input}; });
  }

  std::string Bytes(const char* name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A file as the program makes it: for its owner alone.
  void Put(const char* name, const std::string& bytes) const {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    fs::permissions(folder / name, fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::remove);
  }

  static Text Stored(const Text& password) { return ScramblePassword(password, kPasswordKeyText); }

  static StepServiceForTests* service;
  static std::string serviceMissing;
  fs::path folder;
};

StepServiceForTests* CommandLine::service = nullptr;
std::string CommandLine::serviceMissing;

TEST_F(CommandLine, SubmitRecordsTheCountAndRemembersTheAccountAsTheWindowDoes) {
  const Text account = service->account();
  Put("user.ini", "[用户信息]\r\n随机小=100\r\n随机大=200\r\n");  // as the window leaves it

  CommandResult sent =
      Run({"--submit", "--account", account, "--password-stdin", "--steps", "4321"},
          service->password());
  EXPECT_EQ(sent.status, 0);
  EXPECT_EQ(sent.output, "数据提交成功\n");
  EXPECT_EQ(sent.errors, "");
  const std::string remembered = "[用户信息]\r\n随机小=100\r\n随机大=200\r\n帐号=" + account +
                                 "\r\n密码=" + Stored(service->password()) + "\r\n";
  EXPECT_EQ(Bytes("user.ini"), remembered);
  if (service->CanReadRecords()) {
    EXPECT_NE(service->Records(account).find("\t4321\t"), std::string::npos);
  }

  // Now from the settings file alone, the count drawn from its stored range.
  sent = Run({"--submit"});
  EXPECT_EQ(sent.status, 0) << sent.errors;
  EXPECT_EQ(sent.output, "数据提交成功\n");
  EXPECT_EQ(Bytes("user.ini"), remembered);  // the four keys, nothing else
  if (service->CanReadRecords()) {
    const std::string records = service->Records(account);
    const std::size_t tab = records.find('\t');
    ASSERT_NE(tab, std::string::npos) << records;
    const int steps = std::stoi(records.substr(tab + 1));
    EXPECT_GE(steps, 100);
    EXPECT_LE(steps, 200);
  }
}

// A hand-edited user.ini that quotes its values reads as Windows reads it: --submit alone sends
// the account without its quotes, and the stored password unscrambled from within them.
TEST_F(CommandLine, QuotedStoredAccountAndPasswordAreSentWithoutTheirQuotes) {
  const Text account = service->account(), stored = Stored(service->password());
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"both quoted", "[用户信息]\r\n帐号=\"" + account + "\"\r\n密码=\"" + stored + "\"\r\n"},
      {"account quoted", "[用户信息]\r\n帐号= \"" + account + "\" \r\n密码=" + stored + "\r\n"},
      {"password quoted", "[用户信息]\r\n帐号=" + account + "\r\n密码='" + stored + "'\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("user.ini", c.file);
    CommandResult sent = Run({"--submit", "--steps", "4321"});
    EXPECT_EQ(sent.status, 0) << sent.errors;
    EXPECT_EQ(sent.output, "数据提交成功\n");
    if (service->CanReadRecords()) {
      EXPECT_NE(service->Records(account).find("\t4321\t"), std::string::npos);
    }
  }
}

TEST_F(CommandLine, RefusalsSayWhyAndLeaveTheSettingsAlone) {
  const Text account = service->account();
  const Text wrongPassword = account + "-3";  // its own back-off count
  const struct {
    const char* what;
    TextArray arguments;
    Text input;
    Text output;
    Text errors;
  } cases[] = {
      {"wrong password",
       {"--submit", "--account", wrongPassword, "--password-stdin"},
       "wrong",
       "帐号或密码错误\n",
       ""},
      {"a 5,000-byte account name: the service's own answer, not its header limit",
       {"--submit", "--account", Text(5000, 'n'), "--password-stdin"},
       "wrong",
       "请求参数过长，每项不能超过1024字节\n",
       ""},
      {"no stored account",
       {"--submit"},
       "",
       "",
       "没有保存的帐号：先在窗口中成功提交一次，或用 --account 帐号名 --password-stdin "
       "给出帐号和密码。\n"},
      {"an account without a password",
       {"--submit", "--account", "nobody"},
       "",
       "",
       "没有帐号“nobody”可用的密码：用 --password-stdin 给出，或先用 --accounts add nobody "
       "保存。\n"},
      {"nothing on standard input",
       {"--submit", "--account", account, "--password-stdin"},
       "",
       "",
       "没有从标准输入读到密码，步数没有发送。\n"},
  };
  for (const auto& c : cases) {
    CommandResult result = Run(c.arguments, c.input);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.output, c.output) << c.what;
    EXPECT_EQ(result.errors, c.errors) << c.what;
  }
  EXPECT_FALSE(fs::exists(folder / "user.ini"));
}

TEST_F(CommandLine, NoReplyIsReportedOnStandardError) {
  SetSubmitTestSettings({.host = "127.0.0.1:1"});  // nothing listens there
  CommandResult result = Run({"--submit", "--account", "a", "--password-stdin"}, "b");
  service->Aim();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "无法连接步数服务（127.0.0.1:1），请检查网络后再试。\n");
  EXPECT_FALSE(fs::exists(folder / "user.ini"));
}

TEST_F(CommandLine, AllSubmitsForEveryStoredAccountAndReportsEachOnItsLine) {
  const Text first = service->account(), second = first + "-2", third = first + "-3";
  for (const Text& name : {first, second}) {
    ASSERT_EQ(Run({"--accounts", "add", name}, service->password()).status, 0);
  }
  ASSERT_EQ(Run({"--accounts", "add", third}, "not-the-password").status, 0);

  CommandResult result = Run({"--submit", "--all", "--range", "500-600"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, first + ": 数据提交成功\n" + second + ": 数据提交成功\n" + third +
                               ": 帐号或密码错误\n");
  EXPECT_EQ(result.errors, "3 个帐号中有 1 个没有记录步数。\n");
  EXPECT_FALSE(fs::exists(folder / "user.ini"));  // the window's account is not touched
  if (service->CanReadRecords()) {
    for (const Text& name : {first, second}) {
      const std::string records = service->Records(name);
      const int steps = std::stoi(records.substr(records.find('\t') + 1));
      EXPECT_GE(steps, 500) << name;
      EXPECT_LE(steps, 600) << name;
    }
  }

  ASSERT_EQ(Run({"--accounts", "remove", third}).status, 0);
  result = Run({"--submit", "--all", "--steps", "777"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, first + ": 数据提交成功\n" + second + ": 数据提交成功\n");
}

TEST_F(CommandLine, AccountsFileKeepsNamesAndScrambledPasswordsForItsOwnerAlone) {
  EXPECT_EQ(Run({"--accounts", "add", "runner"}, "pass-1").output, "已保存帐号“runner”。\n");
  EXPECT_EQ(Run({"--accounts", "add", "张三"}, "密码").status, 0);
  EXPECT_EQ(Run({"--accounts", "add", "RUNNER"}, "pass-2").status, 0);  // replaces runner
  EXPECT_EQ(Bytes("accounts.ini"),
            "[帐号]\r\nRUNNER=" + Stored("pass-2") + "\r\n张三=" + Stored("密码") + "\r\n");
#ifndef _WIN32
  EXPECT_EQ(fs::status(folder / "accounts.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
#endif

  CommandResult listed = Run({"--accounts", "list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output, "RUNNER\n张三\n");  // never a password

  EXPECT_EQ(Run({"--accounts", "remove", "张三"}).output, "已删除帐号“张三”。\n");
  CommandResult unknown = Run({"--accounts", "remove", "nobody"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.errors, "没有名为“nobody”的帐号。\n");
  CommandResult noPassword = Run({"--accounts", "add", "walker"}, "");
  EXPECT_EQ(noPassword.status, 1);
  EXPECT_EQ(noPassword.errors, "没有从标准输入读到密码，帐号没有保存。\n");
  EXPECT_EQ(Bytes("accounts.ini"), "[帐号]\r\nRUNNER=" + Stored("pass-2") + "\r\n");
  EXPECT_FALSE(fs::exists(folder / "user.ini"));
}

TEST_F(CommandLine, NamesTheFileCannotHoldAreRefused) {
  for (const Text& name : {Text(" lead"), Text("trail\t"), Text("a=b"), Text("[x"), Text("x]"),
                           Text("a\nb"), Text(";c"), Text("")}) {
    CommandResult result = Run({"--accounts", "add", name}, "pw");
    EXPECT_EQ(result.status, 2) << name;
    EXPECT_TRUE(TextStartsWith(result.errors, "update-steps: 帐号名“" + name + "”不可用："))
        << name;
  }
  EXPECT_FALSE(fs::exists(folder / "accounts.ini"));
}

TEST_F(CommandLine, BadArgumentsGiveStatusTwoAndSayWhat) {
  const struct {
    TextArray arguments;
    Text problem;
  } cases[] = {
      {{"--frobnicate"}, "不认识的选项“--frobnicate”。"},
      {{"--submit", "now"}, "多余的参数“now”。"},
      {{"--submit", "--submit"}, "选项“--submit”给出了不止一次。"},
      {{"--submit", "--accounts", "list"}, "“--submit”与“--accounts”不能同时使用。"},
      {{"--steps", "5"},
       "没有给出要做的事：--submit、--accounts、--schedule、--unschedule、--service 或 "
       "--history。"},
      {{"--submit", "--steps"}, "选项“--steps”后面缺少值。"},
      {{"--submit", "--steps", "--all"}, "选项“--steps”后面缺少值。"},
      {{"--submit", "--steps", "-5"}, "--steps 后面须是0到98800之间的整数，例如 --steps 8000。"},
      {{"--submit", "--steps=12x"}, "--steps 后面须是0到98800之间的整数，例如 --steps 8000。"},
      {{"--submit", "--steps", "98801"}, "--steps 后面须是0到98800之间的整数，例如 --steps 8000。"},
      {{"--submit", "--account", "a\nb"}, "帐号名“a\nb”不可用：帐号名不能含有控制字符或换行。"},
      {{"--submit", "--account", "a\x1B[2J"},
       "帐号名“a\x1B[2J”不可用：帐号名不能含有控制字符或换行。"},
      {{"--submit", "--steps", "1", "--range", "1-2"}, "--steps 与 --range 只能用一个。"},
      {{"--submit", "--range", "9-1"},
       "--range 须写成“小-大”，两个0到98800之间的整数，小的在前，例如 --range 6000-9000。"},
      {{"--submit", "--range", "0-98801"},
       "--range 须写成“小-大”，两个0到98800之间的整数，小的在前，例如 --range 6000-9000。"},
      {{"--submit", "--all", "--account", "a"},
       "--all 提交所有保存的帐号，不能再用 --account 或 --password-stdin。"},
      {{"--submit", "--all=yes"}, "选项“--all”后面不带值。"},
      {{"--accounts"}, "--accounts 后面须是 add 帐号名、list 或 remove 帐号名。"},
      {{"--accounts", "add"}, "--accounts add 后面缺少帐号名。"},
      {{"--accounts", "rename", "a"}, "--accounts 后面须是 add、list 或 remove，而不是“rename”。"},
      {{"--accounts", "list", "extra"}, "多余的参数“extra”。"},
      {{"--accounts", "list", "--steps", "5"}, "选项“--steps”不能与“--accounts”一起使用。"},
      {{"--schedule", "24:00"}, "时间“24:00”须写成“时:分”（24小时制），例如 07:30。"},
      {{"--schedule", "7:5"}, "时间“7:5”须写成“时:分”（24小时制），例如 07:30。"},
      {{"--schedule", "--all"}, "--range 与 --all 要和时间一起给出，例如 --schedule 07:30 --all。"},
      {{"--unschedule", "--all"}, "选项“--all”不能与“--unschedule”一起使用。"},
      {{"--service", "https://a", "https://b"}, "多余的参数“https://b”。"},
      {{"--service", "--trust", "ca.pem"},
       "--trust 要和服务的地址一起给出，例如 --service https://steps.example.org --trust ca.pem。"},
      {{"--service", "default", "--trust", "ca.pem"},
       "--trust 要和服务的地址一起给出，例如 --service https://steps.example.org --trust ca.pem。"},
      {{"--service", "--steps", "5"}, "选项“--steps”不能与“--service”一起使用。"},
      {{"--history", "--days", "0"}, "--days 后面须是1到366之间的整数，例如 --days 30。"},
      {{"--history", "--days", "367"}, "--days 后面须是1到366之间的整数，例如 --days 30。"},
      {{"--history", "--all"}, "选项“--all”不能与“--history”一起使用。"},
      {{"--submit", "--json"}, "选项“--json”不能与“--submit”一起使用。"},
  };
  for (const auto& c : cases) {
    CommandResult result = Run(c.arguments);
    EXPECT_EQ(result.status, 2) << c.problem;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "update-steps: " + c.problem + "\n用法见 update-steps --help。\n");
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

// What --service says of a service it did not store: the reason, then that nothing changed.
void ExpectRefused(const CommandResult& result, int status, const Text& reason, const char* what) {
  EXPECT_EQ(result.status, status) << what;
  EXPECT_EQ(result.output, "") << what;
  EXPECT_TRUE(TextStartsWith(result.errors, reason)) << what << ": " << result.errors;
  EXPECT_TRUE(result.errors.ends_with("没有更改设置。\n")) << what << ": " << result.errors;
}

TEST_F(CommandLine, ServiceIsStoredOnlyOnceItAnswersOverVerifiedTls) {
  StepServiceForTests::Second second;
  std::string missing;
  if (!service->StartSecond(&second, &missing)) GTEST_SKIP() << missing;
  const Text address = "https://" + second.host;
  const Text untrusted =
      "步数服务（" + second.host + "）的证书不受信任：签发它的证书机构不受信任。\n";
  Put("key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  const struct {
    const char* what;
    TextArray arguments;
    int status;
    Text reason;
  } refusals[] = {
      {"plain http",
       {"--service", "http://" + second.host},
       2,
       "地址“http://" + second.host +
           "”不可用：只能使用 https:// 地址：步数和密码不能不加密地发送。\n"},
      {"a path", {"--service", address + "/api"}, 2, "地址“" + address + "/api”不可用：地址只能"},
      {"a bad port", {"--service", "https://127.0.0.1:65536"}, 2, "地址“https://127.0.0.1:65536”"},
      {"nothing listens",
       {"--service", "https://127.0.0.1:1"},
       1,
       "无法连接步数服务（127.0.0.1:1），请检查网络后再试。\n"},
      {"its authority unknown", {"--service", address}, 1, untrusted},
      {"another authority", {"--service", address, "--trust", second.otherAuthority}, 1, untrusted},
      {"no certificate in the file",
       {"--service", address, "--trust", WindowsForm(folder / "key.pem")},
       2,
       "文件 " + WindowsForm(folder / "key.pem") + " 中没有 PEM 格式的证书。\n"},
  };
  for (const auto& c : refusals) {
    const CommandResult result = Run(c.arguments);
    ExpectRefused(result, c.status, c.reason, c.what);
    if (c.reason == untrusted) {
      // The certificate the service showed, for the user to compare with its administrator's.
      const Text& shown = result.errors;
      const std::size_t subject = shown.find("  证书主题：CN=");
      const std::size_t print = shown.find("\n  SHA-256 指纹：");
      ASSERT_NE(subject, Text::npos) << shown;
      ASSERT_NE(print, Text::npos) << shown;
      const Text sha256 = shown.substr(print + 17, 95);
      EXPECT_EQ(sha256.size(), 95u) << shown;
      for (std::size_t i = 0; i < sha256.size(); ++i) {
        EXPECT_TRUE(i % 3 == 2 ? sha256[i] == ':'
                               : std::isxdigit(sha256[i]) && !std::islower(sha256[i]))
            << shown;
      }
      EXPECT_NE(shown.find("--trust"), Text::npos) << shown;
    }
  }
  fs::remove(folder / "key.pem");
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(Run({"--service"}).output,
            "步数服务：https://" + StepServiceHost() + "\n来自：程序内置的默认设置\n");

  // With its authority: stored, the certificate copied, and in force at once.
  const CommandResult stored = Run({"--service", address, "--trust", second.authorityFile});
  EXPECT_EQ(stored.status, 0) << stored.errors;
  EXPECT_TRUE(TextStartsWith(stored.output, "已改用步数服务 " + address + "，保存在 "))
      << stored.output;
  EXPECT_EQ(Bytes("service.ini"), "[步数服务]\r\n地址=" + address + "\r\n证书=service.pem\r\n");
  std::ifstream authority(second.authorityFile.c_str(), std::ios::binary);
  EXPECT_EQ(Bytes("service.pem"), std::string(std::istreambuf_iterator<char>(authority), {}));
#ifndef _WIN32
  for (const char* name : {"service.ini", "service.pem"}) {
    EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
#endif
  const Text shown = Run({"--service"}).output;
  EXPECT_TRUE(TextStartsWith(shown, "步数服务：" + address + "\n来自：本用户的设置 ")) << shown;
  EXPECT_NE(shown.find("另外信任的证书机构："), Text::npos) << shown;

  const Text account = service->account();
  const TextArray sendAs = {"--account", account, "--password-stdin"};
  auto withAccount = [&sendAs](TextArray arguments) {
    arguments.insert(arguments.end(), sendAs.begin(), sendAs.end());
    return arguments;
  };
  ASSERT_EQ(Run(withAccount({"--submit", "--steps", "24680"}), service->password()).output,
            "数据提交成功\n");
  EXPECT_NE(Run(withAccount({"--history", "--json"}), service->password())
                .output.find("\"steps\":24680}"),
            Text::npos);

  // Back to the built-in service: its files gone, its authority trusted again.
  const CommandResult returned = Run({"--service", "default"});
  EXPECT_EQ(returned.status, 0) << returned.errors;
  EXPECT_EQ(returned.output, "已删除本用户的设置，现在使用步数服务 https://" + StepServiceHost() +
                                 "（程序内置的默认设置）。\n");
  EXPECT_FALSE(fs::exists(folder / "service.ini"));
  EXPECT_FALSE(fs::exists(folder / "service.pem"));
  const CommandResult primary = Run(withAccount({"--history", "--json"}), service->password());
  EXPECT_EQ(primary.status, 0) << primary.errors;
  EXPECT_EQ(primary.output.find("24680"), Text::npos) << primary.output;
}

// As the program does at its start: the user's service.ini, else the system-wide one, else the
// built-in service.
TEST_F(CommandLine, SystemWideServiceHoldsWhereTheUserChoseNone) {
  StepServiceForTests::Second second;
  std::string missing;
  if (!service->StartSecond(&second, &missing)) GTEST_SKIP() << missing;
  const fs::path system = folder / "system";
  fs::create_directories(system);
  std::ifstream authority(second.authorityFile.c_str(), std::ios::binary);
  std::ofstream(system / "ca.pem", std::ios::binary) << authority.rdbuf();
  std::ofstream(system / "service.ini", std::ios::binary)
      << "[步数服务]\r\n地址=https://" + second.host + "\r\n证书=ca.pem\r\n";
  SetSystemSettingsFolderForTests(WindowsForm(system));

  const Text shown = Run({"--service"}).output;
  EXPECT_TRUE(
      TextStartsWith(shown, "步数服务：https://" + second.host + "\n来自：本机所有用户的设置 "))
      << shown;
  UseService(ServiceInForce());
  const TextArray send = {"--submit", "--account", service->account(), "--password-stdin"};
  EXPECT_EQ(Run(send, service->password()).output, "数据提交成功\n");

  Put("service.ini", "[步数服务]\r\n地址=https://127.0.0.1:1\r\n");
  EXPECT_TRUE(TextStartsWith(Run({"--service"}).output,
                             "步数服务：https://127.0.0.1:1\n来自：本用户的设置 "));
  UseService(ServiceInForce());
  EXPECT_EQ(Run(send, service->password()).errors,
            "无法连接步数服务（127.0.0.1:1），请检查网络后再试。\n");

  // A file that cannot be used is passed over, and --service says so.
  Put("service.ini", "[步数服务]\r\n地址=http://127.0.0.1:1\r\n");
  const CommandResult passed = Run({"--service"});
  EXPECT_TRUE(TextStartsWith(passed.output, "步数服务：https://" + second.host)) << passed.output;
  EXPECT_NE(passed.errors.find("已忽略："), Text::npos) << passed.errors;
}

TEST_F(CommandLine, HistoryShowsTheRecordedDaysOldestFirstWithTheirBars) {
  const Text account = service->account() + "-2";
  const TextArray history = {"--history", "--account", account, "--password-stdin"};
  const bool pastDays =
      service->RecordPastDay(account, 9, 3000) && service->RecordPastDay(account, 5, 12000);
  ASSERT_EQ(Run({"--submit", "--account", account, "--password-stdin", "--steps", "6000"},
                service->password())
                .status,
            0);
  const CommandResult shown = Run(history, service->password());
  EXPECT_EQ(shown.status, 0) << shown.errors;
  EXPECT_EQ(shown.errors, "");
  // In process standard output is no terminal: the blocks are shown.
  const Text block = "█";
  auto bar = [&block](int blocks) {
    Text bar;
    for (int i = 0; i < blocks; ++i) bar += block;
    return bar;
  };
  TextArray lines;
  for (std::size_t at = 0, end; (end = shown.output.find('\n', at)) != Text::npos; at = end + 1) {
    lines.push_back(shown.output.substr(at, end - at));
  }
  if (pastDays) {
    ASSERT_EQ(lines.size(), 4u) << shown.output;
    EXPECT_TRUE(lines[0].ends_with("   3000  " + bar(8))) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("  12000  " + bar(30))) << lines[1];
    EXPECT_LT(lines[0], lines[1]);
    EXPECT_LT(lines[1], lines[2]);
    EXPECT_TRUE(lines[2].ends_with("   6000  " + bar(15))) << lines[2];
    EXPECT_EQ(lines[3], "共 3 天有记录，合计 21000 步，平均每天 7000 步。");
  } else {
    ASSERT_EQ(lines.size(), 2u) << shown.output;
    EXPECT_TRUE(lines[0].ends_with("   6000  " + bar(30))) << lines[0];
    EXPECT_EQ(lines[1], "共 1 天有记录，合计 6000 步，平均每天 6000 步。");
  }

  TextArray json = history;
  json.push_back("--json");
  const CommandResult raw = Run(json, service->password());
  EXPECT_EQ(raw.status, 0);
  EXPECT_TRUE(TextStartsWith(raw.output, "{\"code\":0,\"days\":[{\"date\":\"")) << raw.output;

  // No account to sign in with; a wrong password.
  fs::remove(folder / "user.ini");  // the account the submission remembered
  const CommandResult none = Run({"--history"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.output, "");
  EXPECT_TRUE(TextStartsWith(none.errors, "没有保存的帐号：")) << none.errors;
  const CommandResult refused =
      Run({"--history", "--account", service->account() + "-3", "--password-stdin"}, "wrong");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors, "帐号或密码错误\n");
}

TEST_F(CommandLine, HelpDescribesEveryOptionAndWinsOverTheRest) {
  for (const TextArray& arguments :
       {TextArray{"--help"}, TextArray{"--submit", "-h", "--bad"}, TextArray{"--version", "-h"}}) {
    CommandResult help = Run(arguments);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.errors, "");
    for (const char* option :
         {"--submit", "--account ", "--password-stdin", "--steps", "--range", "--all",
          "--scheduled", "--accounts add", "--accounts list", "--accounts remove",
          "--schedule 时:分", "--unschedule", "--service https://", "--service default", "--trust",
          "--history", "--days", "--json", "--version"}) {
      EXPECT_NE(help.output.find(option), Text::npos) << option;
    }
  }
}

TEST_F(CommandLine, VersionIsTheBuildsOwn) {
  for (const TextArray& arguments : {TextArray{"--version"}, TextArray{"--submit", "--version"}}) {
    CommandResult version = Run(arguments);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "update-steps " UPDATE_STEPS_VERSION "\n");
    EXPECT_EQ(version.errors, "");
  }
}

// What GBK cannot hold would be stored and sent as '?': "한국" as "??", another account.
TEST_F(CommandLine, TextGbkCannotHoldIsRefusedBeforeAnythingIsStoredOrSent) {
  Put("accounts.ini", "[帐号]\r\n" + Text(2, '?') + "=" + Stored("other") + "\r\n");
  const std::string accountsBefore = Bytes("accounts.ini");
  auto inArguments = [](const char* codePoint) {
    return "update-steps: 参数中的字符 " + Text(codePoint) +
           " 无法使用：只能使用 GBK 字符集中的字符。\n用法见 update-steps --help。\n";
  };
  // As the console gives them: the text with '?', and the first character it could not hold.
  const struct {
    TextArray arguments;
    char32_t lackingInArguments;
    Text password;
    char32_t lackingInPassword;
    bool tooLong;
    Text errors;
  } cases[] = {
      {{"--accounts", "add", "??"}, 0xD55C, "pw", 0, false, inArguments("U+D55C")},
      {{"--accounts", "remove", "??"}, 0xD55C, "", 0, false, inArguments("U+D55C")},
      {{"--submit", "--account", "u_p?", "--password-stdin"},
       0xE4,
       "pw",
       0,
       false,
       inArguments("U+00E4")},
      {{"--accounts", "add", "runner"},
       0,
       "p?ss",
       0xE4,
       false,
       "密码中的字符 U+00E4 无法使用：只能使用 GBK 字符集中的字符。帐号没有保存。\n"},
      {{"--submit", "--account", service->account(), "--password-stdin"},
       0,
       "p?ss",
       0x1F600,
       false,
       "密码中的字符 U+1F600 无法使用：只能使用 GBK 字符集中的字符。步数没有发送。\n"},
      {{"--accounts", "add", "runner"},
       0,
       Text(kLongestInputLine, 'p'),
       0,
       true,
       "密码长于 65536 字节，没有使用。帐号没有保存。\n"},
      {{"--submit", "--account", service->account(), "--password-stdin"},
       0,
       Text(kLongestInputLine, 'p'),
       0,
       true,
       "密码长于 65536 字节，没有使用。步数没有发送。\n"},
  };
  const std::string recordsBefore = service->Records(service->account());
  for (const auto& c : cases) {
    CommandResult result = RunCommandLine(
        c.arguments,
        [&c](const Text&) {
          return InputLine{c.password, c.lackingInPassword, c.tooLong};
        },
        c.lackingInArguments);
    EXPECT_EQ(result.status, 2) << c.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.errors);
  }
  EXPECT_EQ(Bytes("accounts.ini"), accountsBefore);
  EXPECT_FALSE(fs::exists(folder / "user.ini"));
  EXPECT_EQ(service->Records(service->account()), recordsBefore);
}

TEST_F(CommandLine, RecordedCountWhoseAccountCannotBeRememberedSaysSo) {
  Put("user.ini", "[用户信息]\r\n随机小=0\r\n随机大=98800\r\n");
  fs::permissions(folder / "user.ini",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  CommandResult sent =
      Run({"--submit", "--account", service->account(), "--password-stdin", "--steps", "1234"},
          service->password());
  fs::permissions(folder / "user.ini", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(sent.status, 0);  // the count is recorded all the same
  EXPECT_EQ(sent.output, "数据提交成功\n");
  EXPECT_EQ(sent.errors, "步数已记录，但无法写入 user.ini：帐号和密码没有保存。\n");
  EXPECT_EQ(Bytes("user.ini"), "[用户信息]\r\n随机小=0\r\n随机大=98800\r\n");
}

// Many programs adding at once (here threads, each through a lock handle of its own, as
// processes have) each read, change and write accounts.ini: none may write back what it read
// over another's change.
TEST_F(CommandLine, AddsAtTheSameTimeKeepEveryAccount) {
  constexpr int kAdds = 20;
  std::vector<std::thread> adds;
  std::vector<int> statuses(kAdds, -1);
  for (int i = 0; i < kAdds; ++i) {
    adds.emplace_back([i, &statuses] {
      statuses[i] =
          Run({"--accounts", "add", "runner" + std::to_string(i)}, "pw" + std::to_string(i)).status;
    });
  }
  for (std::thread& add : adds) add.join();
  TextArray listed = SplitText(Run({"--accounts", "list"}).output, "\n");
  std::sort(listed.begin(), listed.end());
  TextArray expected;
  for (int i = 0; i < kAdds; ++i) {
    EXPECT_EQ(statuses[i], 0) << i;
    expected.push_back("runner" + std::to_string(i));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (int i = 0; i < kAdds; ++i) {
    const std::string line = "runner" + std::to_string(i) + "=" + Stored("pw" + std::to_string(i));
    EXPECT_NE(Bytes("accounts.ini").find(line + "\r\n"), std::string::npos) << line;
  }
}

TEST_F(CommandLine, ScheduledRunRetriesWhenNoReplyCameButNotAfterARefusal) {
#ifndef _WIN32
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);  // no desktop to notify
#endif
  SetAppTestSettings({.retryPauses = {10, 10}});
  SetSubmitTestSettings({.host = "127.0.0.1:1"});
  CommandResult unreachable =
      Run({"--submit", "--scheduled", "--account", "a", "--password-stdin"}, "b");
  service->Aim();
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_NE(unreachable.errors.find("重试 2 次后仍未成功"), Text::npos) << unreachable.errors;

  CommandResult refused =
      Run({"--submit", "--scheduled", "--account", service->account() + "-3", "--password-stdin"},
          "wrong");
  SetAppTestSettings({});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "帐号或密码错误\n");
  EXPECT_EQ(refused.errors.find("重试"), Text::npos) << refused.errors;
  // Both runs in the log, which is UTF-8 on every platform: the program's own file.
  const std::string log = Bytes("run.log");
  EXPECT_NE(log.find(Utf8FromGbk("步数更新失败: 帐号或密码错误")), std::string::npos) << log;
}

#ifndef _WIN32
// On Windows no file is shared by a mode, so there is nothing to narrow (platform/files).
TEST_F(CommandLine, PasswordFilesOthersCouldReadAreNarrowedToTheirOwner) {
  Put("user.ini", "[用户信息]\r\n随机小=0\r\n随机大=98800\r\n");
  Put("accounts.ini", "[帐号]\r\n");
  for (const char* name : {"user.ini", "accounts.ini"}) {
    fs::permissions(folder / name, fs::perms(0644));
  }
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;

  CommandResult added = Run({"--accounts", "add", "walker"}, "pw");
  EXPECT_EQ(added.status, 0);
  EXPECT_EQ(added.errors,
            "accounts.ini 存有加扰的密码，原先同组或其他用户也能读取：已改为只有本人可读写。\n");
  EXPECT_EQ(fs::status(folder / "accounts.ini").permissions(), ownerOnly);

  CommandResult sent =
      Run({"--submit", "--account", service->account(), "--password-stdin", "--steps", "4321"},
          service->password());
  EXPECT_EQ(sent.status, 0);
  EXPECT_EQ(sent.errors,
            "user.ini 存有加扰的密码，原先同组或其他用户也能读取：已改为只有本人可读写。\n");
  EXPECT_EQ(fs::status(folder / "user.ini").permissions(), ownerOnly);
  EXPECT_NE(Bytes("user.ini").find("帐号=" + service->account()), std::string::npos);

  // Once narrowed, there is nothing more to say.
  EXPECT_EQ(Run({"--accounts", "add", "walker"}, "pw2").errors, "");
}

// The service's msg reaches a terminal and the run log: its control characters must steer
// neither (a title change, a cleared screen, a broken line).
TEST_F(CommandLine, ControlCharactersInTheServicesMessageAreShownEscaped) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);  // no desktop to notify
  ScriptedService scripted(Utf8FromGbk("{\"msg\":\"a\\u001b]0;x\\u0007b\\nc\\r\\td\\u007f步数\"}"));
  SetSubmitTestSettings({.host = scripted.host()});
  CommandResult shown = Run({"--submit", "--account", "a", "--password-stdin"}, "b");
  CommandResult scheduled =
      Run({"--submit", "--scheduled", "--account", "a", "--password-stdin"}, "b");
  service->Aim();
  const Text escaped = "a\\x1B]0;x\\x07b\\x0Ac\\x0D\\x09d\\x7F步数";
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.output, escaped + "\n");
  EXPECT_EQ(scheduled.output, escaped + "\n");
  EXPECT_NE(Bytes("run.log").find(Utf8FromGbk(": " + escaped)), std::string::npos)
      << Bytes("run.log");
}
#endif

}  // namespace
