// The lock every change of user.ini and accounts.ini holds from its first read to its last write,
// so that programs changing them at once (the window, command lines, a scheduled run) lose
// nothing: settings.lock beside them.
#pragma once

#include "platform/files/file_lock.h"

class SettingsLock {
 public:
  // Waits until the lock is this program's. Where the lock file cannot be made (no settings
  // folder) the change goes ahead unguarded: its writes fail there as well.
  SettingsLock();

 private:
  FileLock lock_;
};
