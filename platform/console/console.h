// The console of the command line: its arguments, standard output and error, and one line of
// standard input. Our side is always GBK text; the other side is whatever the platform speaks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's arguments without its own name, as GBK (a character GBK lacks becomes '?', and
// the first such character of them all goes to *lacking when given, else it is 0).
// Linux: argv, read as UTF-8. Windows: the UTF-16 command line (argc and argv are not used).
std::vector<std::string> CommandLineArguments(int argc, char** argv, char32_t* lacking = nullptr);

enum class ConsoleStream { output, error };

// Writes GBK text to standard output or error. Linux: UTF-8. Windows: a console gets the text
// through WriteConsoleW; a file or pipe gets UTF-8 bytes; a program without a console of its
// own (GUI subsystem) writes to its parent's. False when it could not all be written.
bool WriteConsoleText(ConsoleStream stream, std::string_view gbk);

// Whether the characters of gbk reach the reader of the stream as themselves. Linux: a file or
// pipe (UTF-8) always; a terminal when its locale's character set is UTF-8, else only for ASCII.
// Windows: a file or pipe (UTF-8) always; a console when its output code page holds them.
bool ConsoleCanShow(ConsoleStream stream, std::string_view gbk);

// The longest line of standard input that is kept whole, in bytes (UTF-16 units on a Windows
// console).
inline constexpr std::size_t kLongestInputLine = 64 * 1024;

// One line of standard input, and what of it could not come across.
struct InputLine {
  std::string gbk;       // without its line end; a character GBK lacks is a '?' here
  char32_t lacking = 0;  // the first such character, 0 when there is none
  bool tooLong = false;  // longer than kLongestInputLine: gbk holds its beginning only
};

// One line of standard input; empty at the end of input. Where a person types (a terminal or
// console) the GBK prompt is shown on standard error first and the typing is not echoed. A file
// or pipe is read as UTF-8.
InputLine ReadHiddenLine(std::string_view gbkPrompt);
