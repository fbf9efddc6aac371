/*
 * Folder lookups, single-entry searches and file removal run on POSIX paths obtained from
 * PosixPath, with names handed back as GBK. A search only records whether its path exists and
 * whether it is a folder; its handle is a counter value held in liveSearches until FindClose.
 * SHGetSpecialFolderPathA may fix the documents drive as a side effect, which later PosixPath
 * calls then honour.
 */
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/linux/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

namespace {

// Searches hold nothing (no wildcards, no next entry); their handles are numbers kept live until
// FindClose.
std::mutex searchesMutex;
std::set<FindHandle> liveSearches;
// Starts at 1 and only grows, so a handle is never INVALID_HANDLE_VALUE and is not reused.
FindHandle nextSearch = 1;

// The final component: "/a/b//" gives "b", while "/" stays "/".
std::string LastName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

}  // namespace

bool SHGetSpecialFolderPathA(void* /*owner*/, char* path, int csidl, bool create) {
  if (path == nullptr || csidl != CSIDL_PERSONAL) return false;
  std::optional<std::string> folder = DocumentsFolder();
  if (!folder) return false;
  // A result shorter than MAX_PATH fits path with its 0 byte; falling back to "Y:\" records the
  // folder as that drive.
  std::optional<std::string> windows = DocumentsWindowsPath(*folder, MAX_PATH);
  if (!windows) return false;
  // Only the last folder is made, and a failure is not reported.
  if (create) mkdir(folder->c_str(), 0777);
  std::memcpy(path, windows->c_str(), windows->size() + 1);
  return true;
}

bool CreateDirectoryA(const char* path, const void* /*securityAttributes*/) {
  if (path == nullptr) return false;
  std::optional<std::string> posix = PosixPath(path);
  return posix && mkdir(posix->c_str(), 0777) == 0;
}

FindHandle FindFirstFileA(const char* fileName, WIN32_FIND_DATAA* found) {
  if (fileName == nullptr || found == nullptr) return INVALID_HANDLE_VALUE;
  std::optional<std::string> posix = PosixPath(fileName);
  struct stat entry;
  if (!posix || stat(posix->c_str(), &entry) != 0) return INVALID_HANDLE_VALUE;
  *found = WIN32_FIND_DATAA();
  found->dwFileAttributes =
      S_ISDIR(entry.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  std::string name = GbkFromUtf8(LastName(*posix));
  // The last byte stays 0 from the reset above, so the name is terminated even when it is cut.
  std::strncpy(found->cFileName, name.c_str(), MAX_PATH - 1);
  std::lock_guard lock(searchesMutex);
  FindHandle search = nextSearch++;
  liveSearches.insert(search);
  return search;
}

bool FindClose(FindHandle search) {
  std::lock_guard lock(searchesMutex);
  return liveSearches.erase(search) != 0;
}

bool DeleteFileA(const char* fileName) {
  if (fileName == nullptr) return false;
  std::optional<std::string> posix = PosixPath(fileName);
  return posix && unlink(posix->c_str()) == 0;
}

bool GetSystemSettingsFolderA(char* path, std::uint32_t size) {
  static constexpr char kFolder[] = "Z:\\etc\\update-steps";
  if (path == nullptr || size < sizeof kFolder) return false;
  std::memcpy(path, kFolder, sizeof kFolder);
  return true;
}

std::string ShownPathA(const char* fileName) {
  if (fileName == nullptr) return {};
  std::optional<std::string> posix = PosixPath(fileName);
  return posix ? GbkFromUtf8(*posix) : fileName;
}
