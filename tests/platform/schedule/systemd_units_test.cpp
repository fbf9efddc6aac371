// The unit texts of the daily run: what systemd is given, and reading it back.
#include "platform/schedule/linux/systemd_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SystemdUnits, TimerRunsDailyWithARandomDelayAndCatchesUpMissedDays) {
  // Hour 7 and minute 5 are written zero-padded as "07:05:00". A missed run is caught up through
  // Persistent=true.
  EXPECT_EQ(TimerUnitText(7, 5),
            "[Unit]\nDescription=Daily step count update (update-steps)\n\n[Timer]\n"
            "OnCalendar=*-*-* 07:05:00\nRandomizedDelaySec=5min\nPersistent=true\n\n"
            "[Install]\nWantedBy=timers.target\n");
  // The edge times 0:00 and 23:59, and one between, must read back as written.
  for (auto [hour, minute] : {std::pair{0, 0}, {7, 30}, {23, 59}}) {
    EXPECT_EQ(TimeOfTimer(TimerUnitText(hour, minute)), std::make_pair(hour, minute));
  }
}

TEST(SystemdUnits, EveryWordOfTheCommandComesBackAsItWas) {
  // The words hold spaces, quotes, backslashes, '%', '$', an empty word and non-ASCII text, and
  // each must come back unchanged.
  const std::vector<std::vector<std::string>> commands = {
      {"/usr/bin/update-steps", "--submit", "--scheduled"},
      {"/home/u/my programs/update-steps", "--submit", "--scheduled", "--range", "8000-12000",
       "--all"},
      {"/opt/a\"quote/b\\slash", "100%", "$HOME", "${X}", "%h", "\\\"", ""},
      {"/home/用户/步数/update-steps", "--submit"},
  };
  for (const auto& command : commands) {
    std::string service = ServiceUnitText(command);
    SCOPED_TRACE(service);
    EXPECT_EQ(CommandOfService(service), command);
  }
  // Each word is quoted, and systemd's '%' and '$' are doubled: "c%d$e" is written as "c%%d$$e".
  EXPECT_NE(ServiceUnitText({"/a b/c%d$e"}).find("ExecStart=\"/a b/c%%d$$e\"\n"),
            std::string::npos);
}

TEST(SystemdUnits, ALineBreakInACommandIsRefusedNotWritten) {
  // An empty text means refused. A newline could add a directive such as ExecStartPost, and a tab
  // in an argument is refused too.
  EXPECT_EQ(ServiceUnitText({"/tmp/a\nExecStartPost=/bin/rm", "--submit"}), "");
  EXPECT_EQ(ServiceUnitText({"/tmp/update-steps", "a\tb"}), "");
}

TEST(SystemdUnits, UnitsNotWrittenByThisProgramAreNotRead) {
  // Only the exact form the writer produces is read: no empty text, "daily", hour 24, trailing
  // zone or minute 61.
  for (const char* timer : {"", "[Timer]\nOnCalendar=daily\n", "OnCalendar=*-*-* 24:00:00\n",
                            "OnCalendar=*-*-* 07:30:00 UTC\n", "OnCalendar=*-*-* 7:61:00\n"}) {
    EXPECT_FALSE(TimeOfTimer(timer)) << timer;
  }
  // A command is read only when quoted as the writer quotes it. A missing quote, or a backslash or
  // '%' outside the writer's escaping, makes it unreadable.
  for (const char* service : {"", "[Service]\n", "ExecStart=/bin/true\n", "ExecStart=\"/bin/true\n",
                              "ExecStart=\"/a\\b\"\n", "ExecStart=\"/a%b\"\n"}) {
    EXPECT_FALSE(CommandOfService(service)) << service;
  }
}

}  // namespace
