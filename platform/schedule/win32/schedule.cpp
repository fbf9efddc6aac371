// The daily run as a task of the current user in Task Scheduler's root folder, through the Task
// Scheduler 2.0 COM interface: no administrator rights, no schtasks command line to quote.
#include "platform/schedule/schedule.h"

#include "platform/codepage/codepage.h"
#include "platform/schedule/schedule_testing.h"

// <windows.h> first: the other Windows headers build on it.
#include <windows.h>

#include <oleauto.h>
#include <shellapi.h>
#include <taskschd.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring testingName;

// The task's name in the root folder.
std::wstring TaskName() { return testingName.empty() ? L"update-steps-daily" : testingName; }
std::wstring TaskPath() { return L"\\" + TaskName(); }

// Releases a COM interface when the scope ends.
template <typename Interface>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  Interface* operator->() const { return p_; }
  Interface* get() const { return p_; }
  Interface** put() { return &p_; }
  // The same object as another of its interfaces.
  template <typename Other>
  HRESULT As(Com<Other>& other) const {
    return p_->QueryInterface(__uuidof(Other), reinterpret_cast<void**>(other.put()));
  }

 private:
  Interface* p_ = nullptr;
};

// A BSTR for one call.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : b_(SysAllocStringLen(text.data(), text.size())) {}
  Bstr() = default;
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return b_; }
  BSTR* put() { return &b_; }
  std::wstring text() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }

 private:
  BSTR b_ = nullptr;
};

// COM on this thread for the scope of one call.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // A thread already in another apartment still lets us call.
  bool ready() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

Text Gbk(const std::wstring& wide) {
  return GbkFromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::wstring Wide(const Text& gbk) {
  std::u16string wide = Utf16FromGbk(gbk);
  return std::wstring(wide.begin(), wide.end());
}

// "what failed: the system's own words (0x8007....)\n".
Text Failure(const char* what, HRESULT result) {
  wchar_t* words = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring reason = words ? words : L"";
  LocalFree(words);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(result));
  return GbkFromUtf8(std::string(what) + "：") + Gbk(reason) + " (" + Gbk(code) + ")\n";
}

// The root folder of the scheduler the current user sees.
HRESULT OpenRootFolder(Com<ITaskService>& service, Com<ITaskFolder>& folder) {
  HRESULT result = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ITaskService, reinterpret_cast<void**>(service.put()));
  VARIANT none;
  VariantInit(&none);
  if (SUCCEEDED(result)) result = service->Connect(none, none, none, none);
  Bstr root(L"\\");
  if (SUCCEEDED(result)) result = service->GetFolder(root, folder.put());
  return result;
}

// One argument as the C runtime's command-line parsing reads it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  return quoted + std::wstring(backslashes * 2, L'\\') + L"\"";
}

std::vector<std::wstring> Split(const std::wstring& arguments) {
  std::vector<std::wstring> words;
  int count = 0;
  // CommandLineToArgvW reads its first word as a program path: give it one.
  std::wstring line = L"x " + arguments;
  if (LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count)) {
    for (int i = 1; i < count; ++i) words.push_back(argv[i]);
    LocalFree(argv);
  }
  return words;
}

std::wstring RunningProgram() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), path.size());
  path.resize(length < path.size() ? length : 0);
  return path;
}

// The definition of the daily run: a daily trigger at the given time with a random delay, a run
// missed while the computer was off started when it is next available, one still running after
// an hour stopped (its retries take about twenty minutes). It runs with the user's own, limited
// rights: the default principal, logged on as the registration says.
HRESULT Define(ITaskService* service, const DailyRun& run, Com<ITaskDefinition>& definition) {
  HRESULT result = service->NewTask(0, definition.put());
  Com<IRegistrationInfo> info;
  Com<ITaskSettings> settings;
  Com<ITriggerCollection> triggers;
  Com<ITrigger> trigger;
  Com<IDailyTrigger> daily;
  Com<IActionCollection> actions;
  Com<IAction> action;
  Com<IExecAction> exec;
  wchar_t start[32];
  std::swprintf(start, 32, L"2024-01-01T%02d:%02d:00", run.hour, run.minute);
  wchar_t delay[16];
  std::swprintf(delay, 16, L"PT%dM", kRandomDelayMinutes);
  std::wstring arguments;
  for (const Text& argument : run.arguments) {
    arguments += (arguments.empty() ? L"" : L" ") + Quoted(Wide(argument));
  }
  if (SUCCEEDED(result)) result = definition->get_RegistrationInfo(info.put());
  if (SUCCEEDED(result))
    result = info->put_Description(Bstr(L"Daily step count update (update-steps)"));
  if (SUCCEEDED(result)) result = definition->get_Settings(settings.put());
  if (SUCCEEDED(result)) result = settings->put_StartWhenAvailable(VARIANT_TRUE);
  if (SUCCEEDED(result)) result = settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
  if (SUCCEEDED(result)) result = settings->put_StopIfGoingOnBatteries(VARIANT_FALSE);
  if (SUCCEEDED(result)) result = settings->put_MultipleInstances(TASK_INSTANCES_IGNORE_NEW);
  if (SUCCEEDED(result)) result = settings->put_ExecutionTimeLimit(Bstr(L"PT1H"));
  if (SUCCEEDED(result)) result = definition->get_Triggers(triggers.put());
  if (SUCCEEDED(result)) result = triggers->Create(TASK_TRIGGER_DAILY, trigger.put());
  if (SUCCEEDED(result)) result = trigger.As(daily);
  if (SUCCEEDED(result)) result = daily->put_StartBoundary(Bstr(start));
  if (SUCCEEDED(result)) result = daily->put_DaysInterval(1);
  if (SUCCEEDED(result)) result = daily->put_RandomDelay(Bstr(delay));
  // A scheduler without random delays (Wine's) still starts the run at its time.
  if (result == E_NOTIMPL) result = S_OK;
  if (SUCCEEDED(result)) result = definition->get_Actions(actions.put());
  if (SUCCEEDED(result)) result = actions->Create(TASK_ACTION_EXEC, action.put());
  if (SUCCEEDED(result)) result = action.As(exec);
  if (SUCCEEDED(result)) result = exec->put_Path(Bstr(RunningProgram()));
  if (SUCCEEDED(result)) result = exec->put_Arguments(Bstr(arguments));
  return result;
}

// The time of the first daily trigger ("....-..-..THH:MM:SS"); false when there is none.
bool ReadTime(ITaskDefinition* definition, DailyRun& run) {
  Com<ITriggerCollection> triggers;
  Com<ITrigger> trigger;
  Bstr start;
  TASK_TRIGGER_TYPE2 type;
  if (FAILED(definition->get_Triggers(triggers.put())) ||
      FAILED(triggers->get_Item(1, trigger.put())) || FAILED(trigger->get_Type(&type)) ||
      type != TASK_TRIGGER_DAILY || FAILED(trigger->get_StartBoundary(start.put()))) {
    return false;
  }
  return std::swscanf(start.text().c_str(), L"%*4d-%*2d-%*2dT%2d:%2d", &run.hour, &run.minute) ==
             2 &&
         run.hour >= 0 && run.hour <= 23 && run.minute >= 0 && run.minute <= 59;
}

// The program and arguments of the first action; false when it is not a program to start.
bool ReadCommand(ITaskDefinition* definition, DailyRun& run) {
  Com<IActionCollection> actions;
  Com<IAction> action;
  Com<IExecAction> exec;
  Bstr path;
  Bstr arguments;
  if (FAILED(definition->get_Actions(actions.put())) ||
      FAILED(actions->get_Item(1, action.put())) || FAILED(action.As(exec)) ||
      FAILED(exec->get_Path(path.put())) || FAILED(exec->get_Arguments(arguments.put())) ||
      path.text().empty()) {
    return false;
  }
  run.program = Gbk(path.text());
  for (const std::wstring& word : Split(arguments.text())) run.arguments.push_back(Gbk(word));
  return true;
}

bool IsMissing(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

}  // namespace

void SetScheduleTestSettings(const ScheduleTestSettings& settings) {
  testingName = settings.taskName;
}

Text ProgramToRun() { return Gbk(RunningProgram()); }

SchedulerResult RegisterDailyRun(const DailyRun& run) {
  ComApartment apartment;
  if (!apartment.ready()) return {false, GbkFromUtf8("无法使用 COM。\n")};
  Com<ITaskService> service;
  Com<ITaskFolder> folder;
  HRESULT result = OpenRootFolder(service, folder);
  if (FAILED(result)) return {false, Failure("无法连接任务计划程序", result)};
  Com<ITaskDefinition> definition;
  result = Define(service.get(), run, definition);
  if (FAILED(result)) return {false, Failure("无法建立计划任务", result)};
  VARIANT none;
  VariantInit(&none);
  Com<IRegisteredTask> registered;
  result = folder->RegisterTaskDefinition(Bstr(TaskName()), definition.get(), TASK_CREATE_OR_UPDATE,
                                          none, none, TASK_LOGON_INTERACTIVE_TOKEN, none,
                                          registered.put());
  if (FAILED(result)) return {false, Failure("无法登记计划任务", result)};
  return {true, GbkFromUtf8("任务计划程序中的任务：") + Gbk(TaskPath()) + "\n"};
}

std::optional<DailyRun> RegisteredDailyRun(Text* note) {
  if (note) note->clear();
  ComApartment apartment;
  Com<ITaskService> service;
  Com<ITaskFolder> folder;
  Com<IRegisteredTask> task;
  HRESULT result = apartment.ready() ? OpenRootFolder(service, folder) : E_FAIL;
  if (SUCCEEDED(result)) result = folder->GetTask(Bstr(TaskPath()), task.put());
  if (FAILED(result)) {
    if (note && !IsMissing(result)) *note = Failure("无法读取计划任务", result);
    return std::nullopt;
  }
  Com<ITaskDefinition> definition;
  DailyRun run;
  if (FAILED(task->get_Definition(definition.put())) || !ReadCommand(definition.get(), run) ||
      !ReadTime(definition.get(), run)) {
    if (note) {
      *note = GbkFromUtf8("任务计划程序中的任务 ") + Gbk(TaskPath()) +
              GbkFromUtf8(" 缺少每日触发器或要运行的程序；可用 --unschedule 删除后重新登记。\n");
    }
    return std::nullopt;
  }
  VARIANT_BOOL enabled = VARIANT_FALSE;
  task->get_Enabled(&enabled);
  if (note) {
    *note = GbkFromUtf8("任务计划程序中的任务：") + Gbk(TaskPath()) +
            GbkFromUtf8(enabled ? "（已启用）\n" : "（已停用）\n");
  }
  return run;
}

SchedulerResult RemoveDailyRun() {
  ComApartment apartment;
  if (!apartment.ready()) return {false, GbkFromUtf8("无法使用 COM。\n")};
  Com<ITaskService> service;
  Com<ITaskFolder> folder;
  HRESULT result = OpenRootFolder(service, folder);
  if (SUCCEEDED(result)) result = folder->DeleteTask(Bstr(TaskName()), 0);
  if (FAILED(result) && !IsMissing(result)) return {false, Failure("无法删除计划任务", result)};
  return {true, Text()};
}
