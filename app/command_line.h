// update-steps run with arguments: the command-line face of the submission, the stored accounts
// and the daily schedule. Without arguments the program opens its windows instead.
#pragma once

#include <functional>

#include "app/command_result.h"
#include "text/text.h"

// Reads one line of standard input (a password), showing the GBK prompt first where a person
// types; empty at the end of input.
using LineReader = std::function<Text(const Text& prompt)>;

// Runs the command the arguments give (without the program's name; GBK), on the settings folder
// DataDirectory names (the caller sets it). Standard input is read only by the actions that take
// a password, through readLine. Bad arguments: status 2 and what is wrong; --help: the usage.
CommandResult RunCommandLine(const TextArray& arguments, const LineReader& readLine);
