/*
 * Makes a concurrent change to a file observable in a test: a forked child takes an flock on
 * settings.lock beside the file, creates a marker, waits 1.5 seconds, then overwrites the file
 * with the given bytes. The constructor returns once the marker exists, or after about ten
 * seconds, so the caller acts while the lock is held. Finish waits for the child and gives its
 * exit code; the destructor calls it, then removes the scratch directory.
 */
#include "tests/support/change_under_way.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

ChangeUnderWay::ChangeUnderWay(const fs::path& file, const std::string& bytes) {
  std::string pattern = (fs::temp_directory_path() / "change-XXXXXX").string();
  // If no scratch directory can be made, nothing is started and scratch_ stays empty, so the
  // destructor removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) return;
  scratch_ = pattern;
  const fs::path held = scratch_ / "held", written = scratch_ / "written-back";
  // The bytes go through a file and cat, so they never have to be quoted inside the shell command.
  std::ofstream(written, std::ios::binary) << bytes;
  const std::string script = "touch '" + held.string() + "'; sleep 1.5; cat '" + written.string() +
                             "' >'" + file.string() + "'";
  const std::string lock = (file.parent_path() / "settings.lock").string();
  pid_ = fork();
  if (pid_ == 0) {
    execlp("flock", "flock", lock.c_str(), "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the parent's destructors and buffers in the child,
    // and 127 is the shell's code for a command that cannot be run.
    _exit(127);
  }
  // Polls every 10 milliseconds, at most 1000 times.
  for (int waited = 0; pid_ > 0 && !fs::exists(held) && waited < 1000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ChangeUnderWay::~ChangeUnderWay() {
  Finish();
  std::error_code ignored;
  if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
}

int ChangeUnderWay::Finish() {
  // No child, or one already reaped: -1, so a second call returns -1.
  if (pid_ <= 0) return -1;
  int status = -1;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // -1 when the child did not exit normally, for example when a signal killed it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
