// update-steps run with arguments: the command-line face of the submission, the stored accounts
// and the daily schedule. Without arguments the program opens its windows instead.
#pragma once

#include <functional>

#include "app/command_result.h"
#include "platform/console/console.h"
#include "text/text.h"

// Reads one line of standard input (a password), showing the GBK prompt first where a person
// types; empty at the end of input.
using LineReader = std::function<InputLine(const Text& prompt)>;

// Runs the command the arguments give (without the program's name; GBK), on the settings folder
// DataDirectory names (the caller sets it). lackingInArguments: the first character of the
// arguments GBK cannot hold, as the console reported it (0: none). Standard input is read only
// by the actions that take a password, through readLine. Bad arguments, or a character GBK
// cannot hold in them or in a password: status 2 and what is wrong; --help: the usage;
// --version: the program's name and version.
CommandResult RunCommandLine(const TextArray& arguments, const LineReader& readLine,
                             char32_t lackingInArguments = 0);

// Why a password read through a LineReader cannot be used (a character GBK cannot hold, or too
// long to have been read whole); empty when it can.
Text PasswordInputProblem(const InputLine& line);

// What the command line says when a file holding a password (fileName: user.ini, accounts.ini)
// could be read by others and was narrowed to its owner: a line for standard error.
Text NarrowedNotice(const Text& fileName);
