// step-service's command line as a new user meets it: help and version for every command, a
// mistyped command named as such, a store path that names a folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/service/service_process.h"

namespace service_test {
namespace {

// Each help form, whether alone, as a command, after a command, after a command's options or after
// its arguments, must exit with 0 and put the usage on standard output, starting with "usage:\n"
// and including the serve line, with nothing on standard error.
TEST(StepServiceCommandLineTest, HelpAndVersionAnswerForEveryCommand) {
  const std::vector<std::vector<std::string>> helps = {
      {"--help"},
      {"help"},
      {"serve", "--help"},
      {"serve", "--listen", "127.0.0.1:0", "-h"},
      {"account", "add", "li", "--help"},
      {"account", "list", "--help"},
      {"steps", "li", "--help"},
  };
  for (const auto& arguments : helps) {
    const CommandResult result = RunStepService(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments[0] << ": " << result.err;
    EXPECT_EQ(result.out.rfind("usage:\n", 0), 0u) << arguments[0] << ": " << result.out;
    EXPECT_NE(result.out.find("step-service serve --listen"), std::string::npos);
    EXPECT_EQ(result.err, "") << arguments[0];
  }
  // --version answers the same way at the top level and after a command: exactly one line, the
  // program name and the STEP_SERVICE_VERSION macro's value.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--version"}, {"serve", "--version"}, {"account", "list", "--version"}}) {
    const CommandResult result = RunStepService(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments[0];
    EXPECT_EQ(result.out, "step-service " STEP_SERVICE_VERSION "\n") << arguments[0];
  }
}

// A mistake in the command line exits with 2, not the 1 of a failure while running. Standard error
// starts with the complaint and goes straight on to the usage.
TEST(StepServiceCommandLineTest, AMistakeIsNamedAsSuch) {
  TempDir dir;
  const std::string db = dir.path() + "/steps.db";
  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  const Case cases[] = {
      {{"frob"}, "step-service: unknown command frob\n"},
      {{"frob", "--db", db}, "step-service: unknown command frob\n"},
      {{"account", "--db", db}, "step-service: account takes add NAME, list or invite NAME\n"},
      {{"account", "remove", "li", "--db", db},
       "step-service: account takes add NAME, list or invite NAME\n"},
      {{"steps", "--db", db}, "step-service: steps takes one account NAME\n"},
      {{"account", "list"}, "step-service: --db is required\n"},
      {{}, "step-service: no command given\n"},
  };
  for (const Case& test : cases) {
    const CommandResult result = RunStepService(test.arguments);
    EXPECT_EQ(result.exitCode, 2) << test.complaint;
    EXPECT_EQ(result.err.rfind(test.complaint + "usage:\n", 0), 0u) << result.err;
  }
  // None of the mistaken commands may create the store, even those that were given --db.
  EXPECT_FALSE(std::filesystem::exists(db));
}

TEST(StepServiceCommandLineTest, AStoreThatIsAFolderIsRefusedUntouched) {
  TempDir dir;
  const std::string folder = dir.path() + "/store";
  std::filesystem::create_directory(folder);
  // The folder's permissions are set here so that each command below can be checked for leaving
  // them exactly as they were.
  const auto open = std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec;
  std::filesystem::permissions(folder, open);
  const std::string tls = TestTlsDir();
  const std::vector<std::vector<std::string>> commands = {
      {"account", "add", "li", "--db", folder},
      {"account", "list", "--db", folder},
      {"steps", "li", "--db", folder},
      {"serve", "--listen", "127.0.0.1:0", "--cert", tls + "/server.pem", "--key",
       tls + "/server.key", "--db", folder},
  };
  for (const auto& arguments : commands) {
    // The second argument is standard input, so account add has a password to read and does not
    // stop at a prompt.
    const CommandResult result = RunStepService(arguments, "secret\n");
    EXPECT_EQ(result.exitCode, 1) << arguments[0];
    EXPECT_EQ(result.err, "store: " + folder + " is a folder, not a database file\n");
    EXPECT_EQ(std::filesystem::status(folder).permissions(), open) << arguments[0];
    // Refused untouched also means that no database or other file was made inside the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << arguments[0];
  }
}

}  // namespace
}  // namespace service_test
