/*
 * Holds an exclusive lock on a whole file for the life of a FileLock. The constructor opens the
 * named file, creating it when missing, and locks its full range; the destructor unlocks and
 * closes it. On any failure the constructor returns before storing the handle, and the destructor
 * acts only when held() is true.
 */
#include "platform/files/file_lock.h"

#include <windows.h>

#include "platform/files/win32/wide_paths.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

FileLock::FileLock(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return;
  std::u16string path = WidePath(fileName);
  // Shared for everything else: only the lock below excludes.
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  OVERLAPPED whole = {};
  // Without LOCKFILE_FAIL_IMMEDIATELY this waits until every other holder lets go; the zeroed
  // OVERLAPPED starts at offset 0, and MAXDWORD low and high cover every length.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock() {
  if (!held()) return;
  // The unlock must name the same offset and length the lock used.
  OVERLAPPED whole = {};
  UnlockFileEx(AsHandle(handle_), 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(AsHandle(handle_));
}
