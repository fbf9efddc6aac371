/*
 * Forks dbus-daemon on a socket inside a fresh temporary folder and polls for the socket file, up
 * to 500 times 10 ms, before it sets the address. An empty address means the folder, the fork or
 * the wait failed. The destructor stops and reaps the daemon and deletes the folder.
 */
#include "tests/support/private_session_bus.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

PrivateSessionBus::PrivateSessionBus() {
  std::string pattern = (std::filesystem::temp_directory_path() / "session-bus.XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  folder_ = pattern;
  const std::string socket = folder_ + "/bus";
  const std::string listen = "--address=unix:path=" + socket;
  daemon_ = fork();
  if (daemon_ == 0) {
    execlp("dbus-daemon", "dbus-daemon", "--session", listen.c_str(), "--nofork", "--nopidfile",
           static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit skips the atexit handlers and static destructors that
    // the child inherited from the test process.
    _exit(127);
  }
  if (daemon_ < 0) return;
  for (int i = 0; i < 500; ++i) {
    struct stat entry;
    if (stat(socket.c_str(), &entry) == 0) {
      address_ = "unix:path=" + socket;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}
