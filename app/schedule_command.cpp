#include "app/schedule_command.h"

#include "platform/schedule/schedule.h"

#include <cstdio>
#include <string>

namespace {

Text ClockText(int hour, int minute) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", hour % 100, minute % 100);
  return text;
}

// The command line the scheduler starts, as the user would type it.
Text CommandText(const DailyRun& run) {
  const Text& program = run.program;
  Text command = FindText(program, " ") > 0 ? "\"" + program + "\"" : program;
  for (const Text& argument : run.arguments) command += " " + argument;
  return command;
}

Text Described(const DailyRun& run) {
  return "每天 " + ClockText(run.hour, run.minute) + "（随机推迟至多 " +
         std::to_string(kRandomDelayMinutes) + " 分钟）运行：\n  " + CommandText(run) + "\n";
}

}  // namespace

CommandResult ScheduleDailyRun(const DailySchedule& schedule) {
  if (schedule.hour < 0 || schedule.hour > 23 || schedule.minute < 0 || schedule.minute > 59) {
    return CommandResult{1, "", "时间应为 00:00 到 23:59。\n"};
  }
  DailyRun run;
  run.program = ProgramToRun();
  run.hour = schedule.hour;
  run.minute = schedule.minute;
  run.arguments = {"--submit", "--scheduled"};
  if (schedule.range) {
    run.arguments.push_back("--range");
    run.arguments.push_back(std::to_string(schedule.range->first) + "-" +
                            std::to_string(schedule.range->second));
  }
  if (schedule.all) run.arguments.push_back("--all");
  SchedulerResult registered = RegisterDailyRun(run);
  if (!registered.done) {
    return CommandResult{1, "", "未能登记每日运行。\n" + registered.note};
  }
  // A scheduler may accept the task and still drop parts of it (Wine's keeps neither trigger nor
  // program): only what reads back as asked counts as registered.
  std::optional<DailyRun> kept = RegisteredDailyRun(nullptr);
  if (!kept || kept->hour != run.hour || kept->minute != run.minute ||
      kept->arguments != run.arguments) {
    RemoveDailyRun();
    return CommandResult{1, "",
                         "未能登记每日运行：计划程序接受了任务，却没有保存它的时间或命令，"
                         "已将其删除。\n" +
                             registered.note};
  }
  return CommandResult{0, "已登记每日运行：" + Described(run) + registered.note, ""};
}

CommandResult ShowDailySchedule() {
  Text note;
  std::optional<DailyRun> run = RegisteredDailyRun(&note);
  if (!run) return CommandResult{0, "尚未登记每日运行。\n", note};
  return CommandResult{0, "已登记的每日运行：" + Described(*run) + note, ""};
}

CommandResult UnscheduleDailyRun() {
  // One the scheduler holds but that cannot be read back (changed by hand) counts as registered.
  Text note;
  bool wasRegistered = RegisteredDailyRun(&note).has_value() || !note.empty();
  SchedulerResult removed = RemoveDailyRun();
  if (!removed.done) return CommandResult{1, "", "未能取消每日运行。\n" + removed.note};
  return CommandResult{0, wasRegistered ? "已取消每日运行。\n" : "尚未登记每日运行，无需取消。\n",
                       ""};
}
