// Another program in the middle of its own change of a settings file: it holds the settings lock
// (settings.lock in the file's folder, through flock(1)) from before it reads the file until
// after it has written the file back, pausing in between; here it writes back `bytes`, as if it
// had read the file before anything else changed it. The constructor returns once the lock is
// held; a program that waits for the lock changes what was written back, one that does not has
// its change overwritten.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

class ChangeUnderWay {
 public:
  ChangeUnderWay(const std::filesystem::path& file, const std::string& bytes);
  ~ChangeUnderWay();
  ChangeUnderWay(const ChangeUnderWay&) = delete;
  ChangeUnderWay& operator=(const ChangeUnderWay&) = delete;

  // Waits until the change is written back and the lock released; 0 when it was.
  int Finish();

 private:
  std::filesystem::path scratch_;
  pid_t pid_ = -1;
};
