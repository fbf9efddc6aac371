/*
 * Turns the argument list into a ParsedCommand in passes. A scan checks each option against the
 * rule table (known, given once, value or none, at most one action option) and gathers the words
 * after --accounts, --schedule or --service. A second pass checks every option against the chosen
 * action. After that, option values are validated and the gathered words go to the reader for the
 * action. The first problem found stops parsing and comes back as one message. --help and
 * --version are looked for before all of this, so they win over errors anywhere else.
 */
#include "app/command_arguments.h"

#include <algorithm>
#include <vector>

#include "app/accounts_file.h"
#include "app/step_draw.h"
#include "submit/step_history.h"

namespace {

// Whether an option reads a value, either after '=' or as the next argument.
enum class Takes { nothing, value };

struct OptionRule {
  const char* name;
  Takes takes;
  // The actions it may come with; an action option names its own.
  std::vector<CommandAction> actions;
};

// Lists each option's permitted actions; an action option lists only itself, so AppliesTo refuses,
// for instance, --json with --submit. A new option needs an entry here and, if it takes a value, a
// branch in the parse loop that keeps it.
const OptionRule kOptions[] = {
    {"--submit", Takes::nothing, {CommandAction::submit}},
    {"--accounts", Takes::nothing, {CommandAction::accounts}},
    {"--schedule", Takes::nothing, {CommandAction::schedule}},
    {"--unschedule", Takes::nothing, {CommandAction::unschedule}},
    {"--service", Takes::nothing, {CommandAction::service}},
    {"--history", Takes::nothing, {CommandAction::history}},
    {"--account", Takes::value, {CommandAction::submit, CommandAction::history}},
    {"--password-stdin", Takes::nothing, {CommandAction::submit, CommandAction::history}},
    {"--steps", Takes::value, {CommandAction::submit}},
    {"--scheduled", Takes::nothing, {CommandAction::submit}},
    {"--range", Takes::value, {CommandAction::submit, CommandAction::schedule}},
    {"--all", Takes::nothing, {CommandAction::submit, CommandAction::schedule}},
    {"--trust", Takes::value, {CommandAction::service}},
    {"--days", Takes::value, {CommandAction::history}},
    {"--json", Takes::nothing, {CommandAction::history}},
};

const OptionRule* FindOption(const Text& name) {
  for (const OptionRule& rule : kOptions) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

// The action an action option stands for; none for the other options.
std::optional<CommandAction> ActionOf(const Text& option) {
  // Must name the same options as the single-action entries of kOptions; ParseCommandLine
  // dereferences its result only for a name it already recognised here.
  if (option == "--submit") return CommandAction::submit;
  if (option == "--accounts") return CommandAction::accounts;
  if (option == "--schedule") return CommandAction::schedule;
  if (option == "--unschedule") return CommandAction::unschedule;
  if (option == "--service") return CommandAction::service;
  if (option == "--history") return CommandAction::history;
  return std::nullopt;
}

bool AppliesTo(const Text& option, CommandAction action) {
  // Dereferences without a check; it is called only for names the scan already found in kOptions.
  const auto& actions = FindOption(option)->actions;
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

std::optional<StepRange> ParseRange(const Text& text) {
  // Splits at the first '-': "6000-9000" gives 6000 and 9000. Equal bounds such as "8000-8000"
  // pass, while a low above the high is refused.
  const std::size_t dash = text.find('-');
  if (dash == Text::npos) return std::nullopt;
  std::optional<int> low = WholeNumber(text.substr(0, dash));
  std::optional<int> high = WholeNumber(text.substr(dash + 1));
  if (!low || !high || *low > *high) return std::nullopt;
  return StepRange(*low, *high);
}

std::optional<std::pair<int, int>> ParseTime(const Text& text) {
  const std::size_t colon = text.find(':');
  // Needs one or two characters before the colon and exactly two after it: "7:30" and "07:30"
  // pass, while "07:5" and ":30" do not. WholeNumber then caps the hour at 23 and the minute at
  // 59.
  if (colon == Text::npos || colon == 0 || colon > 2 || text.size() - colon != 3) {
    return std::nullopt;
  }
  std::optional<int> hour = WholeNumber(text.substr(0, colon), 23);
  std::optional<int> minute = WholeNumber(text.substr(colon + 1), 59);
  if (!hour || !minute) return std::nullopt;
  return std::pair<int, int>(*hour, *minute);
}

// --accounts add NAME | list | remove NAME into command; what is wrong, or empty.
Text ReadAccountsWords(const TextArray& words, ParsedCommand& command) {
  // Records the verb before checking the name, and refuses any word beyond the one or two it
  // takes.
  if (words.empty()) return "--accounts 后面须是 add 帐号名、list 或 remove 帐号名。";
  const Text& verb = words[0];
  std::size_t taken = 1;
  if (verb == "list") {
    command.accounts = AccountsAction::list;
  } else if (verb == "add" || verb == "remove") {
    command.accounts = verb == "add" ? AccountsAction::add : AccountsAction::remove;
    if (words.size() < 2) return "--accounts " + verb + " 后面缺少帐号名。";
    command.accountName = words[1];
    taken = 2;
    // Checking against the file's rules here makes a name that could not be stored fail as bad
    // arguments (status 2) rather than at write time.
    Text problem = AccountNameProblem(command.accountName);
    if (!problem.empty()) return "帐号名“" + command.accountName + "”不可用：" + problem;
  } else {
    return "--accounts 后面须是 add、list 或 remove，而不是“" + verb + "”。";
  }
  if (words.size() > taken) return "多余的参数“" + words[taken] + "”。";
  return Text();
}

// --schedule [HH:MM] into command (its --range and --all already read); what is wrong, or empty.
Text ReadScheduleWords(const TextArray& words, ParsedCommand& command) {
  if (words.size() > 1) return "多余的参数“" + words[1] + "”。";
  if (words.empty()) {
    // Without a time the command only shows the schedule, so --range or --all would have no
    // effect; they are refused instead.
    if (command.submit.range || command.submit.all) {
      return "--range 与 --all 要和时间一起给出，例如 --schedule 07:30 --all。";
    }
    return Text();
  }
  command.time = ParseTime(words[0]);
  if (!command.time) return "时间“" + words[0] + "”须写成“时:分”（24小时制），例如 07:30。";
  return Text();
}

// --service [ADDRESS] [--trust FILE] into command; what is wrong, or empty. The address itself is
// checked where it is used.
Text ReadServiceWords(const TextArray& words, ParsedCommand& command) {
  if (words.size() > 1) return "多余的参数“" + words[1] + "”。";
  if (!words.empty()) command.serviceAddress = words[0];
  // A --trust file needs a given address other than the word "default"; an empty file name is
  // refused after that check.
  if (command.trustFile && (!command.serviceAddress || *command.serviceAddress == "default")) {
    return "--trust 要和服务的地址一起给出，例如 --service https://steps.example.org --trust "
           "ca.pem。";
  }
  if (command.trustFile && command.trustFile->empty()) return "--trust 后面的文件名为空。";
  return Text();
}

ParseResult Problem(const Text& problem) { return {std::nullopt, problem}; }

}  // namespace

ParseResult ParseCommandLine(const TextArray& arguments) {
  auto anyArgument = [&arguments](auto isIt) {
    return std::find_if(arguments.begin(), arguments.end(), isIt) != arguments.end();
  };
  // --help or -h anywhere returns a default ParsedCommand, whose action is help, before anything
  // is checked; --version is looked for next.
  if (anyArgument([](const Text& a) { return a == "--help" || a == "-h"; })) {
    return {ParsedCommand{}, Text()};
  }
  if (anyArgument([](const Text& a) { return a == "--version"; })) {
    ParsedCommand version;
    version.action = CommandAction::version;
    return {version, Text()};
  }

  ParsedCommand command;
  std::optional<Text> action;
  // Used to find duplicates, to check each option against the action, and to tell which option the
  // gathered words follow.
  TextArray given;       // options seen, in order
  TextArray positional;  // the words after --accounts / --schedule / --service
  std::optional<Text> account, steps, range, days;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const Text& argument = arguments[i];
    // Any argument not starting with '-' is a word. A lone "-" does start with '-', so it is
    // looked up as an option and refused.
    if (!TextStartsWith(argument, "-")) {
      // Words belong to the action just before them: --accounts add NAME, --schedule 07:30,
      // --service https://steps.example.org.
      if (!given.empty() && (given.back() == "--accounts" || given.back() == "--schedule" ||
                             given.back() == "--service")) {
        positional.push_back(argument);
        continue;
      }
      // given.back() is the last option seen, so in "--schedule --all 07:30" the time follows
      // --all and is refused.
      return Problem("多余的参数“" + argument + "”。");
    }
    // Everything before the first '=' is the name, so "--steps=8000" looks up "--steps". With no
    // '=', sign is npos and the whole argument is the name.
    const std::size_t sign = argument.find('=');
    const Text name = argument.substr(0, sign);
    const OptionRule* rule = FindOption(name);
    if (rule == nullptr) return Problem("不认识的选项“" + name + "”。");
    // Duplicates are found by name alone, so "--steps 1 --steps=2" is refused too.
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      return Problem("选项“" + name + "”给出了不止一次。");
    }
    if (ActionOf(name)) {
      if (action) return Problem("“" + *action + "”与“" + name + "”不能同时使用。");
      action = name;
    }
    given.push_back(name);
    if (rule->takes == Takes::nothing) {
      // An option that takes nothing refuses '=' even with nothing after it, as in "--all=".
      if (sign != Text::npos) return Problem("选项“" + name + "”后面不带值。");
      continue;
    }
    Text value;
    if (sign != Text::npos) {
      value = argument.substr(sign + 1);
    } else if (i + 1 < arguments.size() && !TextStartsWith(arguments[i + 1], "--")) {
      value = arguments[++i];
    } else {
      return Problem("选项“" + name + "”后面缺少值。");
    }
    // Values are kept as text and checked only after the action is known, so an option given with
    // the wrong action is reported as such and not for its value.
    if (name == "--account") account = value;
    if (name == "--steps") steps = value;
    if (name == "--range") range = value;
    if (name == "--days") days = value;
    if (name == "--trust") command.trustFile = value;
  }
  if (!action) {
    return Problem(
        "没有给出要做的事：--submit、--accounts、--schedule、--unschedule、--service 或 "
        "--history。");
  }
  // action holds a name that ActionOf recognised in the loop, so this always has a value.
  command.action = *ActionOf(*action);
  // Options are checked in the order given, so the first one out of place is the one named.
  for (const Text& option : given) {
    if (!AppliesTo(option, command.action)) {
      return Problem("选项“" + option + "”不能与“" + *action + "”一起使用。");
    }
  }
  auto has = [&given](const char* option) {
    return std::find(given.begin(), given.end(), option) != given.end();
  };

  SubmitRequest& submit = command.submit;
  submit.account = account;
  submit.passwordFromInput = has("--password-stdin");
  submit.all = has("--all");
  submit.scheduled = has("--scheduled");
  command.json = has("--json");
  // --all sends for every stored account, so an explicit account or a password from input is
  // refused alongside it.
  if (submit.all && (account || submit.passwordFromInput)) {
    return Problem("--all 提交所有保存的帐号，不能再用 --account 或 --password-stdin。");
  }
  if (account && account->empty()) return Problem("--account 后面的帐号名为空。");
  // Only control characters are refused here; the stricter file rules apply to names stored with
  // --accounts, not to names sent.
  if (account && !SendableNameProblem(*account).empty()) {
    return Problem("帐号名“" + *account + "”不可用：" + SendableNameProblem(*account));
  }
  if (steps) {
    // --steps and --range exclude each other; the steps text is kept unparsed once WholeNumber
    // accepts it.
    if (range) return Problem("--steps 与 --range 只能用一个。");
    if (!WholeNumber(*steps)) {
      return Problem("--steps 后面须是0到98800之间的整数，例如 --steps 8000。");
    }
    submit.steps = steps;
  }
  if (range) {
    submit.range = ParseRange(*range);
    if (!submit.range) {
      return Problem(
          "--range 须写成“小-大”，两个0到98800之间的整数，小的在前，例如 --range 6000-9000。");
    }
  }

  if (days) {
    // WholeNumber caps the count at kMostHistoryDays, and the lower bound is checked on its own
    // line, so values below kFewestHistoryDays are refused as well.
    std::optional<int> count = WholeNumber(*days, kMostHistoryDays);
    if (!count || *count < kFewestHistoryDays) {
      return Problem("--days 后面须是1到366之间的整数，例如 --days 30。");
    }
    command.historyDays = *count;
  }

  Text problem;
  // At most one reader runs, chosen by the action. Words are only gathered after --accounts,
  // --schedule or --service, and any other action alongside them is refused, so every other action
  // has no words here.
  if (command.action == CommandAction::accounts) problem = ReadAccountsWords(positional, command);
  if (command.action == CommandAction::service) problem = ReadServiceWords(positional, command);
  if (command.action == CommandAction::schedule) problem = ReadScheduleWords(positional, command);
  if (!problem.empty()) return Problem(problem);
  return {command, Text()};
}
