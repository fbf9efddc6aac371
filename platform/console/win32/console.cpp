// Windows: the UTF-16 command line; a console gets UTF-16 through its W calls, files and pipes
// UTF-8 bytes. A GUI-subsystem program has no console and no standard handles of its own when
// started from one: it attaches to its parent's console and opens that.
#include <windows.h>
// After <windows.h>:
#include <shellapi.h>

#include "platform/codepage/codepage.h"
#include "platform/console/console.h"

namespace {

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

// A line of units from `read` (false at the end of input) up to kLongestInputLine of them, the
// rest read and dropped, without its line end.
template <typename Unit, typename ReadUnit>
std::basic_string<Unit> ReadLine(ReadUnit read, bool* tooLong) {
  std::basic_string<Unit> line;
  Unit unit;
  while (read(&unit) && unit != Unit('\n')) {
    if (line.size() < kLongestInputLine + 1) line += unit;  // one more tells a CR LF end from more
  }
  if (!line.empty() && line.back() == Unit('\r')) line.pop_back();
  *tooLong = line.size() > kLongestInputLine;
  if (*tooLong) line.resize(kLongestInputLine);
  return line;
}

std::u16string ReadConsoleLine(HANDLE input, bool* tooLong) {
  return ReadLine<char16_t>(
      [input](char16_t* unit) {
        DWORD got = 0;
        return ReadConsoleW(input, unit, 1, &got, nullptr) && got == 1;
      },
      tooLong);
}

std::string ReadLineBytes(HANDLE input, bool* tooLong) {
  return ReadLine<char>(
      [input](char* c) {
        DWORD got = 0;
        return ReadFile(input, c, 1, &got, nullptr) && got == 1;
      },
      tooLong);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**, char32_t* lacking) {
  std::vector<std::string> arguments;
  char32_t first = 0;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i) {
    char32_t lacked;
    arguments.push_back(GbkFromUtf16(reinterpret_cast<const char16_t*>(wide[i]), &lacked));
    if (first == 0) first = lacked;
  }
  if (wide != nullptr) LocalFree(wide);
  if (lacking) *lacking = first;
  return arguments;
}

bool WriteConsoleText(ConsoleStream stream, std::string_view gbk) {
  HANDLE handle =
      StandardHandle(stream == ConsoleStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr) return false;
  if (IsConsole(handle)) return WriteWide(handle, Utf16FromGbk(gbk));
  return WriteBytes(handle, Utf8FromGbk(gbk));
}

bool ConsoleCanShow(ConsoleStream stream, std::string_view gbk) {
  HANDLE handle =
      StandardHandle(stream == ConsoleStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (!handle || !IsConsole(handle)) return true;
  const UINT codePage = GetConsoleOutputCP();
  if (codePage == CP_UTF8) return true;
  const std::u16string text = Utf16FromGbk(gbk);
  if (text.empty()) return true;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int units = static_cast<int>(text.size());
  std::string bytes(4 * text.size(), '\0');
  BOOL usedDefault = FALSE;
  return WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes.data(),
                             static_cast<int>(bytes.size()), nullptr, &usedDefault) > 0 &&
         !usedDefault;
}

InputLine ReadHiddenLine(std::string_view gbkPrompt) {
  InputLine line;
  HANDLE input = StandardHandle(STD_INPUT_HANDLE);
  if (input == nullptr) return line;
  DWORD mode;
  if (!GetConsoleMode(input, &mode)) {
    std::string bytes = ReadLineBytes(input, &line.tooLong);
    line.gbk = GbkFromUtf8(bytes, &line.lacking);
    return line;
  }
  WriteConsoleText(ConsoleStream::error, gbkPrompt);
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::u16string typed = ReadConsoleLine(input, &line.tooLong);
  SetConsoleMode(input, mode);
  WriteConsoleText(ConsoleStream::error, "\n");  // the Enter that was not echoed
  line.gbk = GbkFromUtf16(typed, &line.lacking);
  return line;
}
