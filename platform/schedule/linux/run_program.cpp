/*
 * Spawns a program found through PATH with its standard streams on /dev/null, then polls every 20
 * milliseconds for its end until a steady-clock deadline, killing and reaping it once the deadline
 * passes.
 */
#include "platform/schedule/linux/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <fcntl.h>
#include <chrono>

extern char** environ;

int RunProgram(const std::vector<std::string>& command, int timeoutSeconds) {
  if (command.empty()) return -1;
  std::vector<char*> argv;
  // posix_spawnp takes a char* array but does not write the words; the array must end in nullptr.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t child = -1;
  // posix_spawnp returns an error number instead of setting errno, and child is not set on
  // failure.
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    int status = 0;
    pid_t ended = waitpid(child, &status, WNOHANG);
    // A child ended by a signal counts as -1, like one that never started.
    if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGKILL);
      // Waiting after SIGKILL reaps the child so no zombie is left behind.
      waitpid(child, &status, 0);
      return -1;
    }
    timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
  }
}
