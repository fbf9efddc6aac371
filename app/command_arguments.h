// The command line of update-steps read into what it asks for. No effects: reading only.
#pragma once

#include <optional>
#include <utility>

#include "text/text.h"

enum class CommandAction {
  help,
  version,
  submit,
  accounts,
  schedule,
  unschedule,
  service,
  history
};
enum class AccountsAction { add, list, remove };

// --range LO-HI: whole numbers, 0 <= LO <= HI <= 98800.
using StepRange = std::pair<long long, long long>;

struct SubmitRequest {
  std::optional<Text> account;     // --account NAME
  bool passwordFromInput = false;  // --password-stdin
  std::optional<Text> steps;       // --steps N, a whole number 0..98800
  std::optional<StepRange> range;  // --range LO-HI
  bool all = false;                // --all
  bool scheduled = false;          // --scheduled
};

struct ParsedCommand {
  CommandAction action = CommandAction::help;
  SubmitRequest submit;  // --submit; range and all also for --schedule
  AccountsAction accounts = AccountsAction::list;
  Text accountName;                         // --accounts add|remove NAME
  std::optional<std::pair<int, int>> time;  // --schedule HH:MM (hour, minute)
  std::optional<Text> serviceAddress;       // --service ADDRESS ("default" included)
  std::optional<Text> trustFile;            // --trust FILE, with an address
  int historyDays = 30;                     // --history --days N, 1..366
  bool json = false;                        // --history --json
};

struct ParseResult {
  std::optional<ParsedCommand> command;
  Text problem;  // when there is no command: what is wrong, one GBK sentence
};

// Reads the arguments (without the program's name, GBK). Options may come in any order; a value
// follows its option as the next argument or after '=' (--steps=8000). --help anywhere wins,
// then --version.
// Exactly one action (--submit, --accounts, --schedule, --unschedule, --service, --history), each
// option at most once and only with an action it applies to.
ParseResult ParseCommandLine(const TextArray& arguments);
