// update-steps: without arguments the windows, where everything happens in the handlers; with
// arguments the command line, which prints its result and ends with its status.
#include <cstdlib>

#include "app/command_line.h"
#include "app/data_directory.h"
#include "app/handlers.h"
#include "app/service_setting.h"
#include "app/settings_file.h"
#include "forms/forms.h"
#include "platform/console/console.h"
#include "platform/toolkit/toolkit.h"

namespace {

int RunCommand(const TextArray& arguments, char32_t lackingInArguments) {
  const CommandResult result = RunCommandLine(
      arguments, [](const Text& prompt) { return ReadHiddenLine(prompt); }, lackingInArguments);
  WriteConsoleText(ConsoleStream::output, result.output);
  WriteConsoleText(ConsoleStream::error, result.errors);
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  // The one place DataDirectory is set: the windows and the command line both read it.
  SetDataDirectory();
  std::atexit(ReleaseDataDirectory);
  // The windows, every command and the scheduled run talk to the one service in force.
  UseService(ServiceInForce());
  char32_t lackingInArguments;
  const TextArray arguments = CommandLineArguments(argc, argv, &lackingInArguments);
  if (!arguments.empty()) return RunCommand(arguments, lackingInArguments);

  // Without a display the toolkit would end the program on its own, saying little.
  if (!CanShowWindows()) {
    WriteConsoleText(ConsoleStream::error,
                     "update-steps: 没有找到可以显示窗口的显示器（DISPLAY 或 WAYLAND_DISPLAY）。\n"
                     "不开窗口也能使用命令行，例如 update-steps --submit；"
                     "用法见 update-steps --help。\n");
    return EXIT_FAILURE;
  }
  InitialiseToolkit();
  SetHandlerResolver(FindHandler);
  if (!LoadWindow(MainWindow)) {
    ShowMessage("无法创建主窗口，程序即将退出。", "更新运动步数");
    return EXIT_FAILURE;
  }
  // Returns once the last loaded window (MainWindow or HelpWindow) has been destroyed.
  RunMessageLoop();
  return EXIT_SUCCESS;
}
