#include "app/submit_command.h"

#include <functional>
#include <optional>
#include <vector>

#include "app/accounts_file.h"
#include "app/outside_text.h"
#include "app/remembered_account.h"
#include "app/scheduled_run.h"
#include "app/settings_file.h"
#include "app/step_draw.h"
#include "submit/password_scramble.h"
#include "submit/step_submission.h"

namespace {

Text StoredSetting(const Text& key) { return ReadIniValue(SettingsPath(), kSettingsSection, key); }

// A stored range bound as the draw reads it; a missing one, or one that is not a whole number
// 0..98800 (the window would only warn about it), gives the window's own default.
Text StoredBound(const Text& key, const Text& fallback) {
  const Text stored = TrimText(StoredSetting(key));
  return WholeNumber(stored) ? stored : fallback;
}

// --steps as given, else a fresh draw for every call.
Text StepsFor(const SubmitRequest& request) {
  if (request.steps) return *request.steps;
  if (request.range) {
    return NumberToText(DrawStepCount(NumberToText(static_cast<int>(request.range->first)),
                                      NumberToText(static_cast<int>(request.range->second))));
  }
  return NumberToText(
      DrawStepCount(StoredBound(kRandomLowKey, "0"), StoredBound(kRandomHighKey, "98800")));
}

}  // namespace

Credentials FindCredentials(const SubmitRequest& request, const LineReader& readLine) {
  Credentials found;
  found.account = request.account ? *request.account : StoredSetting(kAccountKey);
  if (found.account.empty()) {
    found.problem =
        "没有保存的帐号：先在窗口中成功提交一次，或用 --account 帐号名 --password-stdin "
        "给出帐号和密码。";
    return found;
  }
  if (request.passwordFromInput) {
    const InputLine line = readLine("帐号“" + found.account + "”的密码：");
    found.password = line.gbk;
    if (found.password.empty()) {
      found.problem = "没有从标准输入读到密码，步数没有发送。";
    } else if (Text problem = PasswordInputProblem(line); !problem.empty()) {
      found.problem = problem + "步数没有发送。";
      found.badInput = true;
    }
    return found;
  }
  if (request.account) {
    if (std::optional<Text> stored = StoredAccountPassword(found.account)) {
      found.password = *stored;
      return found;
    }
  }
  // The settings file's own account (the window's last successful one).
  if (found.account == StoredSetting(kAccountKey)) {
    found.password = UnscramblePassword(StoredSetting(kStoredPasswordKey), kPasswordKeyText);
  }
  if (found.password.empty()) {
    found.problem = "没有帐号“" + found.account +
                    "”可用的密码：用 --password-stdin 给出，或先用 --accounts add " +
                    found.account + " 保存。";
  }
  return found;
}

namespace {

// No reply at all, or the service was busy or failing: another try later may succeed. A
// refusal (wrong password, bad count, too many attempts) would only be refused again.
bool WorthRetrying(const SubmissionOutcome& outcome) {
  return outcome.status == 0 || outcome.status >= 500;
}

// One account's submission: the outcome, or the reason nothing was sent.
struct AccountOutcome {
  bool recorded = false;
  bool worthRetrying = false;
  Text message = {};  // the service's msg
  Text reason = {};   // what went wrong, when not recorded
};

// The service's words are shown escaped: they reach a terminal and the run log.
AccountOutcome SubmitFor(const Credentials& credentials, const SubmitRequest& request) {
  if (!credentials.problem.empty()) return {.reason = credentials.problem};
  SubmissionOutcome outcome =
      SubmitStepCount(credentials.account, credentials.password, StepsFor(request));
  return {.recorded = outcome.accepted,
          .worthRetrying = !outcome.accepted && WorthRetrying(outcome),
          .message = WithControlsEscaped(outcome.message),
          .reason = outcome.accepted ? Text() : WithControlsEscaped(OutcomeMessage(outcome))};
}

// The one account: its msg on standard output; the reason on standard error where the msg does
// not already say it.
AttemptResult SubmitOne(const Credentials& credentials, const SubmitRequest& request) {
  AccountOutcome outcome = SubmitFor(credentials, request);
  AttemptResult attempt;
  if (!outcome.message.empty()) attempt.result.output = outcome.message + "\n";
  if (outcome.recorded) {
    // As the window does, into a settings folder that exists. The count is recorded whatever
    // happens here: the status stays 0, but the user learns what was not saved.
    if (!PathExists(SettingsPath())) EnsureDirectoryPath(SettingsPath());
    const PasswordFileWrite remembered = RememberAccount(credentials.account, credentials.password);
    if (remembered.narrowed) attempt.result.errors += NarrowedNotice("user.ini");
    if (!remembered.written) {
      attempt.result.errors += "步数已记录，但无法写入 user.ini：帐号和密码没有保存。\n";
    }
    return attempt;
  }
  attempt.result.status = 1;
  if (outcome.reason != outcome.message) attempt.result.errors = outcome.reason + "\n";
  attempt.worthRetrying = outcome.worthRetrying;
  return attempt;
}

// Every stored account, each with a draw of its own. Across the attempts of a scheduled run only
// the accounts whose failure was worth retrying are sent again.
class AllAccounts {
 public:
  explicit AllAccounts(const SubmitRequest& request) : request_(request) {
    for (const Text& name : StoredAccountNames()) {
      std::optional<Text> password = StoredAccountPassword(name);
      Credentials credentials{.account = name, .password = password.value_or(Text())};
      if (!password) {
        credentials.problem = "保存的密码无法读出，请用 --accounts add " + name + " 重新保存。";
      }
      accounts_.push_back({.credentials = credentials});
    }
  }

  AttemptResult Attempt() {
    AttemptResult attempt;
    if (accounts_.empty()) {
      attempt.result = {1, Text(),
                        "没有保存的帐号：先用 update-steps --accounts add 帐号名 保存。\n"};
      return attempt;
    }
    int notRecorded = 0;
    for (Account& account : accounts_) {
      if (account.pending) {
        account.outcome = SubmitFor(account.credentials, request_);
        account.pending = account.outcome.worthRetrying;
      }
      const AccountOutcome& outcome = account.outcome;
      attempt.result.output += account.credentials.account + ": " +
                               (outcome.message.empty() ? outcome.reason : outcome.message) + "\n";
      notRecorded += !outcome.recorded;
      attempt.worthRetrying = attempt.worthRetrying || account.pending;
    }
    if (notRecorded > 0) {
      attempt.result.status = 1;
      attempt.result.errors = NumberToText(static_cast<int>(accounts_.size())) + " 个帐号中有 " +
                              NumberToText(notRecorded) + " 个没有记录步数。\n";
    }
    return attempt;
  }

 private:
  struct Account {
    Credentials credentials;
    AccountOutcome outcome = {};
    bool pending = true;  // not sent yet, or its last failure is worth another try
  };

  const SubmitRequest& request_;
  std::vector<Account> accounts_;
};

}  // namespace

CommandResult RunSubmitCommand(const SubmitRequest& request, const LineReader& readLine) {
  std::function<AttemptResult()> attempt;
  std::optional<AllAccounts> all;
  Credentials credentials;
  if (request.all) {
    all.emplace(request);
    attempt = [&all] { return all->Attempt(); };
  } else {
    // Read once, before any attempt: standard input does not come twice.
    credentials = FindCredentials(request, readLine);
    if (credentials.badInput) return {2, Text(), credentials.problem + "\n"};
    attempt = [&credentials, &request] { return SubmitOne(credentials, request); };
  }
  if (request.scheduled) return RunScheduled(attempt);
  return attempt().result;
}
