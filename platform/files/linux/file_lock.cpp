#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/files/linux/paths.h"

FileLock::FileLock(const char* fileName) {
  std::optional<std::string> path = PosixPath(fileName ? fileName : "");
  if (!path) return;
  // Read access is all flock needs, so a lock file left read-only still serves.
  int fd = open(path->c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    close(fd);
    return;
  }
  handle_ = fd;
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock.
  if (held()) close(static_cast<int>(handle_));
}
