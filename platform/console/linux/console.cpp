// Linux: arguments and terminals speak UTF-8.
#include "platform/console/console.h"

#include <langinfo.h>
#include <locale.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The terminal's settings while a hidden line is read, put back should a signal end the program
// meanwhile (Ctrl-C at the prompt must not leave the terminal without echo).
termios typedSettings;

void RestoreEchoAndReraise(int signal) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &typedSettings);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The line's bytes up to kLongestInputLine (the rest is read and dropped), without its line end.
std::string ReadLineBytes(int fd, bool* tooLong) {
  std::string line;
  *tooLong = false;
  char c;
  for (;;) {
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    if (line.size() < kLongestInputLine + 1) line += c;  // one more tells a CR LF end from more
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLongestInputLine) {
    *tooLong = true;
    line.resize(kLongestInputLine);
  }
  return line;
}

InputLine FromUtf8(const std::string& bytes, bool tooLong) {
  InputLine line;
  line.gbk = GbkFromUtf8(bytes, &line.lacking);
  line.tooLong = tooLong;
  return line;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv, char32_t* lacking) {
  std::vector<std::string> arguments;
  char32_t first = 0;
  for (int i = 1; i < argc; ++i) {
    char32_t lacked;
    arguments.push_back(GbkFromUtf8(argv[i], &lacked));
    if (first == 0) first = lacked;
  }
  if (lacking) *lacking = first;
  return arguments;
}

bool WriteConsoleText(ConsoleStream stream, std::string_view gbk) {
  return WriteAll(stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO,
                  Utf8FromGbk(gbk));
}

bool ConsoleCanShow(ConsoleStream stream, std::string_view gbk) {
  if (!isatty(stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO)) return true;
  // The locale the environment names, without making it the program's own.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  const bool utf8 = locale && std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  if (locale) freelocale(locale);
  return utf8 || std::all_of(gbk.begin(), gbk.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

InputLine ReadHiddenLine(std::string_view gbkPrompt) {
  bool tooLong;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &typedSettings) != 0) {
    std::string bytes = ReadLineBytes(STDIN_FILENO, &tooLong);
    return FromUtf8(bytes, tooLong);
  }
  WriteConsoleText(ConsoleStream::error, gbkPrompt);
  termios hidden = typedSettings;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signal : signals) std::signal(signal, RestoreEchoAndReraise);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  std::string line = ReadLineBytes(STDIN_FILENO, &tooLong);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &typedSettings);
  for (int signal : signals) std::signal(signal, SIG_DFL);
  WriteConsoleText(ConsoleStream::error, "\n");  // the Enter that was not echoed
  return FromUtf8(line, tooLong);
}
