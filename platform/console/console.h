// The console of the command line: its arguments, standard output and error, and one line of
// standard input. Our side is always GBK text; the other side is whatever the platform speaks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's arguments without its own name, as GBK (a character GBK lacks becomes '?').
// Linux: argv, read as UTF-8. Windows: the UTF-16 command line (argc and argv are not used).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

enum class ConsoleStream { output, error };

// Writes GBK text to standard output or error. Linux: UTF-8. Windows: a console gets the text
// through WriteConsoleW; a file or pipe gets UTF-8 bytes; a program without a console of its
// own (GUI subsystem) writes to its parent's. False when it could not all be written.
bool WriteConsoleText(ConsoleStream stream, std::string_view gbk);

// One line of standard input as GBK, without its line end (at most 64 KiB are kept; the rest
// of a longer line is dropped); empty at the end of input. Where a person types (a terminal or
// console) the GBK prompt is shown on standard error first and the typing is not echoed. A file
// or pipe is read as UTF-8.
std::string ReadHiddenLine(std::string_view gbkPrompt);
