/*
 * Builds the timer and service unit texts and reads them back, accepting only the exact shapes
 * written here. ExecWord's quoting and ExecWords' reading are inverses, as are TimerUnitText's
 * OnCalendar= line and TimeOfTimer, so a command or time written here reads back unchanged and
 * other text reads as none.
 */
#include "platform/schedule/linux/systemd_units.h"

#include "platform/schedule/schedule.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr char kDescription[] = "Description=Daily step count update (update-steps)\n";

// One word of ExecStart=: quoted, with C escapes for '\' and '"', and '%' (specifiers) and '$'
// (variables) doubled so that systemd passes them on as they are.
std::string ExecWord(const std::string& word) {
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '\\' || c == '"') quoted += '\\';
    // For example, the word 50% $HOME becomes "50%% $$HOME", with the space kept inside the
    // quotes.
    if (c == '%' || c == '$') quoted += c;
    quoted += c;
  }
  return quoted + "\"";
}

// The value after "key=" on the first line that starts so; none without one.
std::optional<std::string> Value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind at position 0 only tests for a prefix, so an indented key does not match and a later
    // duplicate key is ignored.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return std::nullopt;
}

// The words of an ExecStart= value as ExecWord writes them; none for anything else.
std::optional<std::vector<std::string>> ExecWords(const std::string& value) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] == ' ') {
      ++i;
      continue;
    }
    // Anything outside quotes other than a space, such as an unquoted word or a tab, rejects the
    // whole value.
    if (value[i] != '"') return std::nullopt;
    std::string word;
    for (++i;; ++i) {
      if (i >= value.size()) return std::nullopt;
      char c = value[i];
      if (c == '"') break;
      if (c == '\\' || c == '%' || c == '$') {
        // Only a doubled backslash, backslash then quote, %% or $$ are accepted; a lone % or $, or
        // a backslash before anything else, rejects the value.
        if (i + 1 >= value.size() || (value[i + 1] != c && !(c == '\\' && value[i + 1] == '"'))) {
          return std::nullopt;
        }
        c = value[++i];
      }
      word += c;
    }
    words.push_back(word);
    // Steps past the closing quote.
    ++i;
  }
  // An empty value, or one of spaces only, has no program and gives none.
  if (words.empty()) return std::nullopt;
  return words;
}

}  // namespace

std::string TimerUnitText(int hour, int minute) {
  char calendar[64];
  // %02d pads, so 7 and 5 give OnCalendar=*-*-* 07:05:00; the range of hour and minute is not
  // checked here.
  std::snprintf(calendar, sizeof calendar, "OnCalendar=*-*-* %02d:%02d:00\n", hour, minute);
  return std::string("[Unit]\n") + kDescription + "\n[Timer]\n" + calendar +
         "RandomizedDelaySec=" + std::to_string(kRandomDelayMinutes) +
         "min\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n";
}

std::string ServiceUnitText(const std::vector<std::string>& command) {
  std::string exec = "ExecStart=";
  for (std::size_t i = 0; i < command.size(); ++i) {
    for (unsigned char c : command[i]) {
      // Bytes below 0x20 and 0x7f are refused, since a unit line cannot hold a newline; bytes from
      // 0x80 up pass, so UTF-8 paths stay intact.
      if (c < 0x20 || c == 0x7f) return std::string();
    }
    exec += (i ? " " : "") + ExecWord(command[i]);
  }
  return std::string("[Unit]\n") + kDescription +
         "\n[Service]\nType=oneshot\nTimeoutStartSec=1h\n" + exec + "\n";
}

std::optional<std::pair<int, int>> TimeOfTimer(const std::string& timerText) {
  std::optional<std::string> calendar = Value(timerText, "OnCalendar");
  int hour = -1, minute = -1, used = 0;
  // %n records how many characters were consumed, and matching it to the length rejects trailing
  // text; %2d also takes one digit, so 7:5:00 reads as 07:05.
  if (!calendar ||
      std::sscanf(calendar->c_str(), "*-*-* %2d:%2d:00%n", &hour, &minute, &used) != 2 ||
      used != static_cast<int>(calendar->size()) || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59) {
    return std::nullopt;
  }
  return std::make_pair(hour, minute);
}

std::optional<std::vector<std::string>> CommandOfService(const std::string& serviceText) {
  std::optional<std::string> exec = Value(serviceText, "ExecStart");
  if (!exec) return std::nullopt;
  return ExecWords(*exec);
}
