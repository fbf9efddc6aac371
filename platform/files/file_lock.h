// An exclusive lock on a lock file, which every program that changes the files it guards takes
// first and holds until the change is whole: two programs that read, change and write a file at
// once would otherwise each write back what they read and lose the other's change. Linux: flock;
// Windows: LockFileEx. Locks of one process through two FileLock objects exclude each other too.
#pragma once

#include <cstdint>

class FileLock {
 public:
  // Waits until the lock on fileName (a GBK path in Windows form, see files.h) is this object's.
  // The file is made when missing (for its owner alone) and stays; it holds nothing. Not held
  // when the file can neither be opened nor made (a missing or read-only folder).
  explicit FileLock(const char* fileName);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // a descriptor (Linux) or file handle (Windows)
};
