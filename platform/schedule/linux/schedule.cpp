// The daily run as a systemd user timer and service in the user's unit folder, made active through
// systemctl --user when the user's service manager can be reached.
#include "platform/schedule/schedule.h"

#include "platform/codepage/codepage.h"
#include "platform/schedule/linux/run_program.h"
#include "platform/schedule/linux/systemd_units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Each systemctl call gets up to 30 seconds; RunProgram kills it after that and reports -1.
constexpr int kSystemctlSeconds = 30;

// $XDG_CONFIG_HOME/systemd/user (an absolute XDG_CONFIG_HOME only), else ~/.config/systemd/user;
// empty without a home folder.
std::string UnitFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty or relative XDG_CONFIG_HOME fails the leading-slash check and falls back to HOME.
  if (config && config[0] == '/') return std::string(config) + "/systemd/user";
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string();
  return std::string(home) + "/.config/systemd/user";
}

// Empty when readlink fails or fills all 4096 bytes, since readlink adds no terminator and a full
// buffer may hold a cut path.
std::string RunningProgram() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof path)) return std::string();
  return std::string(path, length);
}

bool MakeFolders(const std::string& folder) {
  // Creates each prefix before a slash, then the whole path: /home/u/.config/systemd/user makes
  // /home, /home/u, /home/u/.config, /home/u/.config/systemd, then the folder; existing ones are
  // passed over, and starting at 1 skips the leading slash.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Written aside and renamed into place, so the manager never reads half a unit.
bool WriteUnit(const std::string& path, const std::string& text) {
  std::string temporary = path + ".XXXXXX";
  // mkostemp replaces the six X's in place, hence the writable string; the temporary sits beside
  // the unit so rename stays within one file system.
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // A short write counts as failure; fsync comes before rename so the renamed file already holds
  // its text.
  bool written = fchmod(fd, 0644) == 0 &&
                 write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 fsync(fd) == 0;
  // close runs even after a failed step, and any failure removes the temporary, leaving an earlier
  // unit untouched.
  written = close(fd) == 0 && written && rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) unlink(temporary.c_str());
  return written;
}

std::optional<std::string> ReadUnit(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives none; an empty one gives an empty string.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Systemctl(std::vector<std::string> arguments) {
  // Always the user's service manager, never the system's.
  arguments.insert(arguments.begin(), {"systemctl", "--user"});
  return RunProgram(arguments, kSystemctlSeconds);
}

// What the user types once a user service manager runs (after logging in to a desktop).
const char kEnableByHand[] =
    "  systemctl --user daemon-reload && systemctl --user enable --now update-steps-daily.timer\n";

// Notes are built in UTF-8 and turned into GBK here.
SchedulerResult Done(const std::string& utf8Note) { return {true, GbkFromUtf8(utf8Note)}; }

SchedulerResult NotDone(const std::string& utf8Note) { return {false, GbkFromUtf8(utf8Note)}; }

}  // namespace

Text ProgramToRun() { return GbkFromUtf8(RunningProgram()); }

SchedulerResult RegisterDailyRun(const DailyRun& run) {
  std::string folder = UnitFolder();
  std::string program = RunningProgram();
  if (folder.empty()) return NotDone("找不到用户的配置文件夹（HOME 未设置）。\n");
  if (program.empty()) return NotDone("无法确定本程序的位置（/proc/self/exe）。\n");
  std::vector<std::string> command{program};
  // The command is the running program's path, then the run's arguments in UTF-8; run.program is
  // not used.
  for (const Text& argument : run.arguments) command.push_back(Utf8FromGbk(argument));
  std::string service = ServiceUnitText(command);
  if (service.empty()) return NotDone("本程序的路径含有控制字符，无法写入服务单元。\n");
  std::string timerPath = folder + "/" + kTimerUnitName;
  std::string servicePath = folder + "/" + kServiceUnitName;
  if (!MakeFolders(folder) || !WriteUnit(servicePath, service) ||
      !WriteUnit(timerPath, TimerUnitText(run.hour, run.minute))) {
    // errno is whatever the failing step left.
    return NotDone("无法写入 " + folder + "：" + std::strerror(errno) + "\n");
  }
  std::string written = "已写入 " + timerPath + "\n和 " + servicePath + "\n";
  // daemon-reload makes the manager reread the unit folder; any nonzero status, including -1 when
  // systemctl could not run or timed out, leaves the files written but inactive, so the note gives
  // the commands to type.
  if (Systemctl({"daemon-reload"}) != 0) {
    return NotDone(written +
                   "但 systemctl --user 无法使用（没有运行中的用户服务管理器），"
                   "定时尚未生效。登录桌面后请执行：\n" +
                   kEnableByHand);
  }
  // restart rather than start: a timer already running takes its new time.
  if (Systemctl({"enable", kTimerUnitName}) != 0 || Systemctl({"restart", kTimerUnitName}) != 0) {
    // The units stay on disk here too, so the commands in the note can finish the job.
    return NotDone(written + "但 systemctl --user 未能启用定时器。请执行：\n" + kEnableByHand);
  }
  return Done(written + "定时器已由 systemctl --user 启用。\n");
}

// A run comes back only when the timer parses to a time and the service to a command in exactly
// the shapes systemd_units writes; hand-edited units give none, with a note pointing to
// --unschedule.
std::optional<DailyRun> RegisteredDailyRun(Text* note) {
  if (note) note->clear();
  std::string folder = UnitFolder();
  std::string timerPath = folder + "/" + kTimerUnitName;
  std::string servicePath = folder + "/" + kServiceUnitName;
  std::optional<std::string> timer = ReadUnit(timerPath);
  std::optional<std::string> service = ReadUnit(servicePath);
  // With neither file present nothing is registered and note stays empty; one file without the
  // other falls to the damaged case below.
  if (folder.empty() || (!timer && !service)) return std::nullopt;
  std::optional<std::pair<int, int>> time = timer ? TimeOfTimer(*timer) : std::nullopt;
  std::optional<std::vector<std::string>> command =
      service ? CommandOfService(*service) : std::nullopt;
  if (!time || !command) {
    if (note) {
      *note = GbkFromUtf8(timerPath + " 或 " + servicePath +
                          " 缺失或已被改动，无法读出；可用 --unschedule 删除后重新登记。\n");
    }
    return std::nullopt;
  }
  DailyRun run;
  run.hour = time->first;
  run.minute = time->second;
  // The first word is the program path and the rest its arguments, the order RegisterDailyRun
  // writes them in.
  run.program = GbkFromUtf8(command->front());
  for (std::size_t i = 1; i < command->size(); ++i)
    run.arguments.push_back(GbkFromUtf8((*command)[i]));
  if (note) {
    // Asked only when a note is wanted, since it starts systemctl; is-enabled --quiet answers
    // through its exit status alone, and -1 from an unreachable manager reads as not enabled.
    bool active = Systemctl({"is-enabled", "--quiet", kTimerUnitName}) == 0;
    *note =
        GbkFromUtf8(timerPath + "\n" +
                    (active ? "定时器已启用（systemctl --user）。\n"
                            : std::string("定时器未启用，或 systemctl --user 不可用。请执行：\n") +
                                  kEnableByHand));
  }
  return run;
}

// Without a unit folder there can be no units, so this counts as done.
SchedulerResult RemoveDailyRun() {
  std::string folder = UnitFolder();
  if (folder.empty()) return Done("");
  // Without a reachable manager there is nothing to stop; the files are what remain.
  Systemctl({"disable", "--now", kTimerUnitName});
  // A file already gone is not an error, so removing twice is done both times; the loop stops at
  // the first other failure.
  for (const char* name : {kTimerUnitName, kServiceUnitName}) {
    std::string path = folder + "/" + name;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      return NotDone("无法删除 " + path + "：" + std::strerror(errno) + "\n");
    }
  }
  // Lets a reachable manager forget the deleted units; its status is ignored like disable's.
  Systemctl({"daemon-reload"});
  return Done("");
}
