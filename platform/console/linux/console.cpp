// Linux: arguments and terminals speak UTF-8.
#include "platform/console/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/codepage/codepage.h"

namespace {

constexpr std::size_t kLongestLine = 64 * 1024;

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

std::string ReadLineBytes(int fd) {
  std::string line;
  char c;
  for (;;) {
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    if (line.size() < kLongestLine) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(GbkFromUtf8(argv[i]));
  return arguments;
}

bool WriteConsoleText(ConsoleStream stream, std::string_view gbk) {
  return WriteAll(stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO,
                  Utf8FromGbk(gbk));
}

std::string ReadHiddenLine(std::string_view gbkPrompt) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &typedSettings) != 0) {
    return GbkFromUtf8(ReadLineBytes(STDIN_FILENO));
  }
  WriteConsoleText(ConsoleStream::error, gbkPrompt);
  termios hidden = typedSettings;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signal : signals) std::signal(signal, RestoreEchoAndReraise);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  std::string line = ReadLineBytes(STDIN_FILENO);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &typedSettings);
  for (int signal : signals) std::signal(signal, SIG_DFL);
  WriteConsoleText(ConsoleStream::error, "\n");  // the Enter that was not echoed
  return GbkFromUtf8(line);
}
