/*
 * Runs systemd --user as a forked child in a mount namespace of its own, where a tmpfs gives it
 * /run/systemd/system. For this process, XDG_RUNTIME_DIR points at a fresh temporary folder and
 * DBUS_SESSION_BUS_ADDRESS is removed. The constructor polls for the manager's private socket and
 * notices an early exit, and each failure leaves a reason in why_. The destructor asks the manager
 * to stop, kills it after five seconds, and removes the folder and the variable.
 */
#include "tests/support/user_service_manager.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

constexpr char kManager[] = "/usr/lib/systemd/systemd";

// In the child: a mount namespace of its own where /run/systemd/system exists, then the manager.
[[noreturn]] void RunManager() {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    // Exit codes 90 and 91 tell the two mount failures apart, and 127 a failed exec, in the status
    // that the constructor puts in why_.
    _exit(90);
  }
  mkdir("/run/systemd", 0755);
  if (mount("tmpfs", "/run/systemd", "tmpfs", 0, "mode=0755") != 0) _exit(91);
  mkdir("/run/systemd/system", 0755);
  execl(kManager, kManager, "--user", static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

UserServiceManager::UserServiceManager() {
  if (access(kManager, X_OK) != 0) {
    why_ = "no systemd on this machine";
    return;
  }
  if (geteuid() != 0) {
    // A private mount namespace needs root here (no user namespaces assumed).
    why_ = "not root: cannot give systemd --user the /run/systemd/system it checks for";
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "user-runtime.XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    why_ = "no runtime folder";
    return;
  }
  runtime_ = pattern;
  // Set before the fork so that the child inherits it and makes its socket under the folder the
  // constructor polls.
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  manager_ = fork();
  if (manager_ == 0) RunManager();
  const std::string socket = runtime_ + "/systemd/private";
  for (int i = 0; i < 1000; ++i) {
    struct stat entry;
    if (stat(socket.c_str(), &entry) == 0) return;
    int status = 0;
    if (waitpid(manager_, &status, WNOHANG) == manager_) {
      manager_ = -1;
      why_ =
          "systemd --user ended at once (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  why_ = "systemd --user made no socket within 10 s";
}

UserServiceManager::~UserServiceManager() {
  if (manager_ > 0) {
    // SIGTERM makes a user manager stop its units and exit; one that lingers is killed.
    kill(manager_, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = waitpid(manager_, nullptr, WNOHANG) == manager_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(manager_, SIGKILL);
      waitpid(manager_, nullptr, 0);
    }
  }
  unsetenv("XDG_RUNTIME_DIR");
  std::error_code ignored;
  if (!runtime_.empty()) std::filesystem::remove_all(runtime_, ignored);
}
