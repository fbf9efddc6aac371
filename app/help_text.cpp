/*
 * Holds the fixed usage text for --help and builds the version line from UPDATE_STEPS_VERSION, a
 * macro the build supplies. The usage documents exit statuses 0, 1 and 2, with 2 for bad
 * arguments, and these must stay in step with what the command runners return.
 */
#include "app/help_text.h"

Text HelpText() {
  // Adjacent literals join into one string, and each line ends in "\n" as CommandResult texts
  // require. The option column is padded with spaces so the descriptions line up; an entry too
  // long for the column, such as --accounts remove, puts its description on the next line.
  return "用法：\n"
         "  update-steps                         打开窗口\n"
         "  update-steps --submit [选项]         不开窗口，提交一次步数\n"
         "  update-steps --accounts add 帐号名   保存一个帐号（密码从标准输入读取）\n"
         "  update-steps --accounts list         列出保存的帐号（不显示密码）\n"
         "  update-steps --accounts remove 帐号名\n"
         "                                       删除一个保存的帐号\n"
         "  update-steps --schedule 时:分 [--range 小-大] [--all]\n"
         "                                       每天在这个时间自动提交（只为当前用户）\n"
         "  update-steps --schedule              显示已登记的每日提交\n"
         "  update-steps --unschedule            取消每日提交\n"
         "  update-steps --help                  显示本说明\n"
         "  update-steps --version               显示版本\n"
         "\n"
         "--submit 的选项：\n"
         "  --account 帐号名     提交这个帐号（默认：窗口上次成功提交的帐号）\n"
         "  --password-stdin     从标准输入读取密码（默认：保存的密码）\n"
         "  --steps 步数         提交这个步数，0到98800\n"
         "  --range 小-大        在这个范围内随机取步数，0到98800\n"
         "                       （默认：窗口保存的随机范围，没有时为0-98800）\n"
         "  --all                为每个保存的帐号各提交一次，各自随机取步数\n"
         "  --scheduled          按每日提交的方式运行：失败时隔一阵再试几次，\n"
         "                       结果以桌面通知告知并记入运行记录\n"
         "\n"
         "提交时服务的回复印在标准输出上（--all 时每个帐号一行：“帐号名: 回复”）。\n"
         "退出状态：0 步数已记录；1 没有记录（原因印在标准错误上）；2 参数有误。\n"
         "成功提交后，帐号和加扰后的密码像在窗口中一样保存在 user.ini 里；\n"
         "--accounts 的帐号另存于同一文件夹的 accounts.ini（只有本人可读写）。\n";
}

// Wrapping the first literal in Text makes each + a Text concatenation rather than an addition of
// two character pointers.
Text VersionText() { return Text("update-steps ") + UPDATE_STEPS_VERSION + "\n"; }
