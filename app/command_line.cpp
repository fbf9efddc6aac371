#include "app/command_line.h"

#include "app/accounts_command.h"
#include "app/command_arguments.h"
#include "app/help_text.h"
#include "app/schedule_command.h"
#include "app/submit_command.h"

namespace {

constexpr int kBadArguments = 2;

DailySchedule ScheduleOf(const ParsedCommand& command) {
  DailySchedule schedule;
  schedule.hour = command.time->first;
  schedule.minute = command.time->second;
  schedule.range = command.submit.range;
  schedule.all = command.submit.all;
  return schedule;
}

}  // namespace

CommandResult RunCommandLine(const TextArray& arguments, const LineReader& readLine) {
  const ParseResult parsed = ParseCommandLine(arguments);
  if (!parsed.command) {
    return {kBadArguments, Text(),
            "update-steps: " + parsed.problem + "\n用法见 update-steps --help。\n"};
  }
  const ParsedCommand& command = *parsed.command;
  switch (command.action) {
    case CommandAction::help:
      return {0, HelpText(), Text()};
    case CommandAction::submit:
      return RunSubmitCommand(command.submit, readLine);
    case CommandAction::accounts:
      return RunAccountsCommand(command.accounts, command.accountName, readLine);
    case CommandAction::schedule:
      return command.time ? ScheduleDailyRun(ScheduleOf(command)) : ShowDailySchedule();
    case CommandAction::unschedule:
      return UnscheduleDailyRun();
  }
  return {};
}
