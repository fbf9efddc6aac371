/*
 * Runs the service binary as a child process for tests and gathers what it writes. RunStepService
 * handles one command with a pipe on each standard stream. It writes the input, drains stdout on
 * this thread and stderr on another, then reaps the child while a watchdog thread kills it after
 * twenty seconds. RunningService starts a long-lived server with only stderr piped. A reader
 * thread appends that stream to a shared log under a mutex and wakes a condition variable, which
 * the constructor and WaitForLog wait on. The remaining functions are small port, file, memory and
 * rlimit helpers.
 */
#include "tests/service/service_process.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace service_test {
namespace {

// How long the RunningService constructor waits for the listening line before failing the test.
constexpr auto kStartLimit = std::chrono::seconds(15);
constexpr auto kCommandLimit = std::chrono::seconds(20);

// Both ends are close-on-exec, so they do not leak into other children. The dup2 file action gives
// the child a copy without that flag as its standard stream. Ends stay -1 when pipe2 fails. There
// is no destructor, so each caller closes every end itself.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) read = fds[0], write = fds[1];
  }
};

// Starts the service binary with the given ends of pipes as its standard streams.
pid_t Spawn(const std::vector<std::string>& arguments, int in, int out, int err) {
  // argv points into program and copies, which must outlive posix_spawn. The arguments are copied
  // because data() on a const string yields only const char*.
  std::vector<char*> argv;
  std::string program = STEP_SERVICE_BIN;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A negative descriptor leaves that stream inherited from the test process.
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value, not errno, so any nonzero result maps to
  // pid -1.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Returns only at end of file or on a read error. End of file arrives once every write end of the
// pipe is closed, including the caller's own copy.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  return text;
}

// A signal death, such as the watchdog's SIGKILL, becomes -1 so a killed command never reads as
// exit 0.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

// Binding to port 0 lets the kernel pick the port. Closing the socket releases it, so another
// process could take it before the caller uses it.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TestTlsDir() { return TEST_TLS_DIR; }

std::string TestCaFile() { return TestTlsDir() + "/ca.pem"; }

// mkdtemp rewrites the six X's in place, so pattern then holds the folder it created.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "step-service-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CommandResult RunStepService(const std::vector<std::string>& arguments, std::string_view input) {
  // The child gets in.read, out.write and err.write; the parent keeps the other three ends.
  Pipe in, out, err;
  CommandResult result;
  const pid_t pid = Spawn(arguments, in.read, out.write, err.write);
  // The parent must drop its copies of the child's ends at once. While the parent still holds
  // out.write or err.write, ReadAll would never see end of file.
  close(in.read), close(out.write), close(err.write);
  if (pid < 0) {
    close(in.write), close(out.read), close(err.read);
    ADD_FAILURE() << "cannot start " << STEP_SERVICE_BIN;
    return result;
  }
  // A command that hangs (a service that should not have started) must not hang the test.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  // If done is still false when kCommandLimit expires, the child is killed. Its pipes then close,
  // both reads finish, and waitpid sees a signal status, giving exitCode -1.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, kCommandLimit, [&] { return done; })) kill(pid, SIGKILL);
  });
  // Small inputs and outputs: the pipe buffers hold them, so writing first cannot block. A
  // command that ends before it reads (a refusal) closes the pipe: that is no failure here.
  signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, writing to a child that already exited fails with EPIPE instead of
  // killing the test, and that case is tolerated.
  if (!input.empty() && write(in.write, input.data(), input.size()) < 0 && errno != EPIPE) {
    ADD_FAILURE() << "cannot write the command's input: " << std::strerror(errno);
  }
  // Closing our end gives the child end of file on stdin, for example after the single password
  // line of account add.
  close(in.write);
  // stderr is drained on its own thread while this thread drains stdout, so neither pipe can fill
  // up and stall the child.
  std::thread errReader([&] { result.err = ReadAll(err.read); });
  result.out = ReadAll(out.read);
  errReader.join();
  close(out.read), close(err.read);
  int status = 0;
  // The child is reaped only after both of its streams reached end of file.
  waitpid(pid, &status, 0);
  {
    // done is set under the mutex so the watchdog either sees it or is waiting when notify_all
    // fires.
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  watchdog.join();
  result.exitCode = ExitStatus(status);
  return result;
}

void AddAccount(const std::string& dbFile, const std::string& name, const std::string& password) {
  const CommandResult result =
      RunStepService({"account", "add", name, "--db", dbFile}, password + "\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

int LatestSteps(const std::string& dbFile, const std::string& name) {
  const CommandResult result = RunStepService({"steps", name, "--db", dbFile});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::istringstream lines(result.out);
  std::string day;
  int steps = -1;
  // Reads the first two whitespace-separated fields of the output, the day then the count. steps
  // stays -1 when the output is empty or the count does not parse.
  lines >> day >> steps;
  return steps;
}

long ProcessMemoryKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  long kb = -1;
  // Each token is compared with "FIELD:". On a mismatch the rest of that line is skipped, so only
  // line labels are ever compared.
  while (status >> name) {
    if (name == field + ":") {
      status >> kb;
      return kb;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  // An unprivileged process may raise its soft limit up to the hard limit, but no further.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

RunningService::RunningService(const std::string& dbFile,
                               const std::vector<std::string>& extraArguments,
                               const std::string& tls, const std::string& listen) {
  std::vector<std::string> arguments = {
      "serve", "--listen",          listen, "--cert", tls + "/server.pem",
      "--key", tls + "/server.key", "--db", dbFile};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  Pipe err;
  // stdin and stdout are inherited; only stderr is piped to the test.
  pid_ = Spawn(arguments, -1, -1, err.write);
  // Closing the parent's write end lets the reader see end of file once the service and anything
  // holding its stderr have exited.
  close(err.write);
  if (pid_ < 0) {
    close(err.read);
    ADD_FAILURE() << "cannot start " << STEP_SERVICE_BIN;
    return;
  }
  // The reader thread takes ownership of the read end and closes it itself.
  reader_ = std::thread([this, fd = err.read] { CollectLog(fd); });

  // The port comes from the first "listening on HOST:PORT" line, since with port 0 only the
  // service knows which port it got.
  static const std::regex listening("listening on \\S+:(\\d+)\\n");
  std::unique_lock lock(mutex_);
  std::smatch match;
  // Waiting stops on a listening line, on stderr closing (an early exit), or after 15 seconds. In
  // the last two cases match is empty and the log is reported.
  const bool started = changed_.wait_for(
      lock, kStartLimit, [&] { return std::regex_search(log_, match, listening) || logClosed_; });
  if (started && !match.empty()) {
    port_ = std::stoi(match[1]);
  } else {
    ADD_FAILURE() << "the service did not start; it wrote:\n" << log_;
  }
}

RunningService::~RunningService() {
  // Stop reaps the child and joins the reader. The extra join covers the case where the service
  // was already reaped.
  if (pid_ > 0) Stop();
  if (reader_.joinable()) reader_.join();
}

void RunningService::CollectLog(int fd) {
  char buffer[4096];
  ssize_t got;
  // Each chunk is appended under the mutex and all waiters are woken to recheck their condition.
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    std::lock_guard lock(mutex_);
    log_.append(buffer, got);
    changed_.notify_all();
  }
  close(fd);
  std::lock_guard lock(mutex_);
  // logClosed_ lets waiters give up on text that can no longer arrive.
  logClosed_ = true;
  changed_.notify_all();
}

int RunningService::Reap() {
  int status = 0;
  waitpid(pid_, &status, 0);
  // Resetting pid_ keeps Stop, Kill and the destructor from signalling or waiting on a reaped
  // process id.
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
  return ExitStatus(status);
}

int RunningService::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  return Reap();
}

void RunningService::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Reap();
}

void RunningService::Terminate() {
  // pid_ stays set, so a later Stop sends a second SIGTERM and then reaps.
  if (pid_ > 0) kill(pid_, SIGTERM);
}

bool RunningService::WaitForLog(std::string_view text) {
  std::unique_lock lock(mutex_);
  // Waiting also stops when the log closes. The second find tells a match apart from a closed log
  // or a timeout.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
    return log_.find(text) != std::string::npos || logClosed_;
  }) && log_.find(text) != std::string::npos;
}

std::string RunningService::Log() {
  std::lock_guard lock(mutex_);
  return log_;
}

}  // namespace service_test
