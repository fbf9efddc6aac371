/*
 * Wraps the Windows file, folder and profile calls the files layer needs, on UTF-16 paths held as
 * char16_t strings that are cast to wchar_t at each call. A write first goes through
 * WideWrittenFile, which finds the real target behind links. WideReplaceFile then writes a
 * temporary file beside that target and puts it in place with one call. Handles opened here are
 * closed by FileHandle when the scope ends; search handles reach callers as intptr_t and come back
 * to WideFindClose.
 */
#include "platform/files/win32/wide_files.h"

// <windows.h> first: the other Windows headers build on it.
#include <windows.h>

#include <shlobj.h>

#include <vector>

namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string FromWide(const wchar_t* text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// Closes a file handle when the scope ends.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // handle_ is cleared before closing, so a second Close, or the destructor after an explicit
  // Close, does nothing; an empty handle counts as success.
  bool Close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle);
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    // WriteFile takes a DWORD count, so data goes out in chunks of at most 1 GiB; a 3 GiB string
    // takes three calls.
    DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    // A call that writes nothing fails the whole write, so the loop cannot spin; a short write
    // leaves the rest for the next round.
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

// Keeps the trailing separator: C:\a\b.ini gives C:\a\, and a bare name gives ".".
std::u16string FolderOf(const std::u16string& path) {
  std::size_t separator = path.find_last_of(u"\\/");
  if (separator == std::u16string::npos) return u".";
  return path.substr(0, separator + 1);
}

}  // namespace

std::optional<std::u16string> WideDocumentsFolder(bool create) {
  wchar_t folder[MAX_PATH] = {};
  int csidl = CSIDL_PERSONAL | (create ? CSIDL_FLAG_CREATE : 0);
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) {
    return std::nullopt;
  }
  return FromWide(folder);
}

bool WideCreateFolder(const std::u16string& path) { return CreateDirectoryW(Wide(path), nullptr); }

bool WideDeleteFile(const std::u16string& path) { return DeleteFileW(Wide(path)); }

std::optional<std::u16string> WideProgramFolder() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::nullopt;
    if (length < name.size()) break;
    // A length equal to the buffer size means the path was cut, so the buffer grows from 260 to
    // 520 characters and so on until it fits.
    name.resize(name.size() * 2);  // cut short: ask again with more room
  }
  std::u16string path = FromWide(name.data());
  std::size_t separator = path.find_last_of(u"\\/");
  if (separator == std::u16string::npos) return std::nullopt;
  // C:\prog\app.exe gives C:\prog, without the separator, unlike FolderOf.
  return path.substr(0, separator);
}

std::optional<WideFoundEntry> WideFindFirst(const std::u16string& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(path), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  WideFoundEntry entry;
  entry.search = reinterpret_cast<std::intptr_t>(search);
  entry.folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  entry.name = FromWide(found.cFileName);
  return entry;
}

bool WideFindClose(std::intptr_t search) {
  // -1 is the INVALID_HANDLE_VALUE that WideFoundEntry holds by default; it is refused without a
  // system call.
  return search != -1 && FindClose(reinterpret_cast<HANDLE>(search));
}

std::u16string WideWrittenFile(const std::u16string& path) {
  // Access 0 with backup semantics opens a file or folder only to ask for its final path. All
  // share modes let others keep using it, and links are followed.
  FileHandle file(CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // A path that cannot be opened, such as a file not yet made, is written as given.
  if (!file.valid()) return path;  // a new file
  std::vector<wchar_t> final(32768);
  DWORD length = GetFinalPathNameByHandleW(file.get(), final.data(), final.size(),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // An answer that does not fit the 32768 characters falls back to the path as given.
  if (length == 0 || length >= final.size()) return path;
  std::u16string resolved(reinterpret_cast<const char16_t*>(final.data()), length);
  // The long-path prefix is left off where a drive follows it.
  if (resolved.starts_with(u"\\\\?\\") && resolved.size() > 6 && resolved[5] == u':') {
    resolved.erase(0, 4);
  }
  return resolved;
}

WideReadResult WideReadFile(const std::u16string& path, std::string* content) {
  FileHandle file(CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    DWORD error = GetLastError();
    // Only a missing file or folder is kMissing; a sharing or access error is kFailed, so an
    // unreadable file is never taken for an absent one.
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return missing ? WideReadResult::kMissing : WideReadResult::kFailed;
  }
  // Cleared only once the file is open: on kMissing or a failed open, content keeps what it held,
  // and a read failing midway leaves the bytes read so far.
  content->clear();
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return WideReadResult::kFailed;
    if (got == 0) return WideReadResult::kRead;
    content->append(buffer, got);
  }
}

bool WideReplaceFile(const std::u16string& path, std::string_view content) {
  wchar_t temporary[MAX_PATH] = {};
  // With 0 as its number, GetTempFileNameW creates an empty file in the target's folder. The same
  // folder keeps the MoveFileExW below, which has no MOVEFILE_COPY_ALLOWED, on one volume.
  if (GetTempFileNameW(Wide(FolderOf(path)), L"ini", 0, temporary) == 0) return false;
  FileHandle file(CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  bool written =
      file.valid() && WriteAll(file.get(), content) && FlushFileBuffers(file.get()) && file.Close();
  if (written) {
    DWORD attributes = GetFileAttributesW(Wide(path));
    // No attributes means no file at path yet, so the temporary is moved there.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      written = MoveFileExW(temporary, Wide(path), MOVEFILE_WRITE_THROUGH);
    } else {
      written = !(attributes & FILE_ATTRIBUTE_READONLY) &&
                ReplaceFileW(Wide(path), temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                             nullptr, nullptr);
    }
  }
  if (!written) {
    // The temporary file was made by GetTempFileNameW and is still on disk after any failed step,
    // so it is closed and deleted.
    file.Close();
    DeleteFileW(temporary);
  }
  return written;
}

std::u16string WideProfileString(const std::u16string& section, const std::u16string* key,
                                 const std::u16string& defaultValue, const std::u16string& path,
                                 std::uint32_t capacity) {
  std::vector<wchar_t> buffer(capacity);
  DWORD count = GetPrivateProfileStringW(Wide(section), key ? Wide(*key) : nullptr,
                                         Wide(defaultValue), buffer.data(), capacity, Wide(path));
  // count excludes the final U+0000. For a key listing the U+0000 after each name stays and only
  // the list's last one is dropped, so "a", "b" come back as four characters.
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), count);
}
