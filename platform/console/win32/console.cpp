// Windows: the UTF-16 command line; a console gets UTF-16 through its W calls, files and pipes
// UTF-8 bytes. A GUI-subsystem program has no console and no standard handles of its own when
// started from one: it attaches to its parent's console and opens that.
#include <windows.h>
// After <windows.h>:
#include <shellapi.h>

#include "platform/codepage/codepage.h"
#include "platform/console/console.h"

namespace {

constexpr std::size_t kLongestLine = 64 * 1024;

bool IsHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The standard handle, or the parent console's own (CONIN$ or CONOUT$) where there is none.
HANDLE StandardHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (IsHandle(handle)) return handle;
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (!attached) return nullptr;
  handle = GetStdHandle(which);
  if (IsHandle(handle)) return handle;
  handle =
      CreateFileW(which == STD_INPUT_HANDLE ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (!IsHandle(handle)) return nullptr;
  SetStdHandle(which, handle);  // kept open for the rest of the run
  return handle;
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

bool WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool WriteWide(HANDLE handle, std::u16string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

std::u16string ReadConsoleLine(HANDLE input) {
  std::u16string line;
  char16_t unit;
  DWORD got = 0;
  while (ReadConsoleW(input, &unit, 1, &got, nullptr) && got == 1 && unit != u'\n') {
    if (line.size() < kLongestLine) line += unit;
  }
  if (!line.empty() && line.back() == u'\r') line.pop_back();
  return line;
}

std::string ReadLineBytes(HANDLE input) {
  std::string line;
  char c;
  DWORD got = 0;
  while (ReadFile(input, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    if (line.size() < kLongestLine) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(GbkFromUtf16(reinterpret_cast<const char16_t*>(wide[i])));
  }
  LocalFree(wide);
  return arguments;
}

bool WriteConsoleText(ConsoleStream stream, std::string_view gbk) {
  HANDLE handle =
      StandardHandle(stream == ConsoleStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr) return false;
  if (IsConsole(handle)) return WriteWide(handle, Utf16FromGbk(gbk));
  return WriteBytes(handle, Utf8FromGbk(gbk));
}

std::string ReadHiddenLine(std::string_view gbkPrompt) {
  HANDLE input = StandardHandle(STD_INPUT_HANDLE);
  if (input == nullptr) return std::string();
  DWORD mode;
  if (!GetConsoleMode(input, &mode)) return GbkFromUtf8(ReadLineBytes(input));
  WriteConsoleText(ConsoleStream::error, gbkPrompt);
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::u16string line = ReadConsoleLine(input);
  SetConsoleMode(input, mode);
  WriteConsoleText(ConsoleStream::error, "\n");  // the Enter that was not echoed
  return GbkFromUtf16(line);
}
