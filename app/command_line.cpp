/*
 * Entry point for command-line runs. It refuses arguments that held a character GBK could not
 * represent, parses the rest, and dispatches by action to the command runners, passing the
 * LineReader only to those that read a password. Problems found before any runner starts come back
 * with status 2, the program's name in front and a pointer to the usage. Two helpers shared with
 * the runners word a password-input problem and the notice given after a file was narrowed to its
 * owner.
 */
#include "app/command_line.h"

#include "app/accounts_command.h"
#include "app/command_arguments.h"
#include "app/help_text.h"
#include "app/history_command.h"
#include "app/outside_text.h"
#include "app/schedule_command.h"
#include "app/service_command.h"
#include "app/submit_command.h"

namespace {

constexpr int kBadArguments = 2;

// Called only when a time was parsed; the time is read without a check.
DailySchedule ScheduleOf(const ParsedCommand& command) {
  DailySchedule schedule;
  schedule.hour = command.time->first;
  schedule.minute = command.time->second;
  schedule.range = command.submit.range;
  schedule.all = command.submit.all;
  return schedule;
}

CommandResult BadArguments(const Text& problem) {
  // Every argument problem gets status 2, the status the help text documents for bad arguments.
  return {kBadArguments, Text(), "update-steps: " + problem + "\n用法见 update-steps --help。\n"};
}

}  // namespace

CommandResult RunCommandLine(const TextArray& arguments, const LineReader& readLine,
                             char32_t lackingInArguments) {
  // Such an argument would act on some other name: "??" for "한국".
  if (lackingInArguments != 0) {
    return BadArguments(LackingCharacterProblem("参数", lackingInArguments));
  }
  const ParseResult parsed = ParseCommandLine(arguments);
  if (!parsed.command) return BadArguments(parsed.problem);
  const ParsedCommand& command = *parsed.command;
  switch (command.action) {
    case CommandAction::help:
      return {0, HelpText(), Text()};
    case CommandAction::version:
      return {0, VersionText(), Text()};
    case CommandAction::submit:
      return RunSubmitCommand(command.submit, readLine);
    case CommandAction::accounts:
      return RunAccountsCommand(command.accounts, command.accountName, readLine);
    case CommandAction::schedule:
      // --schedule with a time registers the daily run; on its own it shows what is registered.
      return command.time ? ScheduleDailyRun(ScheduleOf(command)) : ShowDailySchedule();
    case CommandAction::unschedule:
      return UnscheduleDailyRun();
    case CommandAction::service:
      return RunServiceCommand(command.serviceAddress, command.trustFile);
    case CommandAction::history:
      return RunHistoryCommand(command.submit, command.historyDays, command.json, readLine);
  }
  // Reached only for a value outside the enumerators; it gives status 0 with no text.
  return {};
}

Text PasswordInputProblem(const InputLine& line) {
  // Length is checked first, so a line that is both too long and holds an unrepresentable
  // character is reported as too long.
  if (line.tooLong) {
    return "密码长于 " + NumberToText(static_cast<int>(kLongestInputLine)) + " 字节，没有使用。";
  }
  return LackingCharacterProblem("密码", line.lacking);
}

Text NarrowedNotice(const Text& fileName) {
  return fileName + " 存有加扰的密码，原先同组或其他用户也能读取：已改为只有本人可读写。\n";
}
