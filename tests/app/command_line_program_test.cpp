// The update-steps program itself on the command line, in a throw-away home: what reaches the
// terminal (UTF-8), its exit statuses, and the password read from a pipe. Compiled as UTF-8 (not
// system code): its literals are the bytes a terminal gets.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/throwaway_home.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;  // bytes as they reach a terminal or pipe
  std::string err;
};

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs update-steps with arguments (shell words) and input on its standard input.
ProgramRun RunProgram(const ThrowawayHome& home, const std::string& arguments,
                      const std::string& input = "") {
  const std::filesystem::path base = std::filesystem::path(home.path()) / "run";
  std::ofstream(base.string() + ".in", std::ios::binary) << input;
  const std::string command = std::string(UPDATE_STEPS_PROGRAM) + " " + arguments + " <" +
                              base.string() + ".in >" + base.string() + ".out 2>" + base.string() +
                              ".err";
  ProgramRun run;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = FileBytes(base.string() + ".out");
  run.err = FileBytes(base.string() + ".err");
  return run;
}

TEST(CommandLineProgram, HelpAndBadArgumentsReachTheTerminalAsUtf8) {
  ThrowawayHome home;
  ProgramRun help = RunProgram(home, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("用法：\n  update-steps                         打开窗口\n"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(help.err, "");

  ProgramRun bad = RunProgram(home, "--submit --steps lots");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err,
            "update-steps: --steps 后面须是一个不小于0的整数，例如 --steps 8000。\n"
            "用法见 update-steps --help。\n");
  // Neither touched the settings folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home.path()) / "Documents"));
}

TEST(CommandLineProgram, AccountsAddReadsThePasswordFromAPipe) {
  ThrowawayHome home;
  ProgramRun added = RunProgram(home, "--accounts add 张三", "secret\n");
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "已保存帐号“张三”。\n");
  const std::filesystem::path file =
      std::filesystem::path(home.path()) / "Documents/Vormeth/accounts.ini";
  struct stat entry;
  ASSERT_EQ(stat(file.c_str(), &entry), 0);
  EXPECT_EQ(entry.st_mode & 0777, 0600u);
  EXPECT_EQ(FileBytes(file).find("secret"), std::string::npos);

  ProgramRun listed = RunProgram(home, "--accounts list");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "张三\n");
}

}  // namespace
