#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/replies.h"
#include "service/web/chart.h"

namespace step_service {

// A message shown at the top of a page: good news or a refusal.
struct Notice {
  std::string text;
  bool good = false;
};

// The notice of an outcome's reply (its msg), good for the successes.
Notice NoticeOf(const Reply& reply);

// Sign-in: account and password. `status` and `notice` tell how the last attempt went; `user`
// keeps the account typed.
Reply SignInPage(int status, const std::optional<Notice>& notice, const std::string& user);

struct HomeView {
  std::string account;
  std::string antiForgery;
  int rangeDays = 30;          // 30 or 365
  std::vector<ChartDay> days;  // rangeDays of them, oldest first, the last one today
  std::optional<Notice> notice;
  int status = 200;
};

// Home: today's count, the forms that set it (a number, or a draw from a range), the chart of
// the days and the way to the password page and out.
Reply HomePage(const HomeView& view);

// The password change: current password and the new one twice.
Reply PasswordPage(int status, const std::string& account, const std::string& antiForgery,
                   const std::optional<Notice>& notice);

// An invitation's page: the account's name and its new password twice.
Reply JoinPage(int status, const std::string& token, const std::string& account,
               const std::optional<Notice>& notice);

// A page that only says what happened (a refusal, a broken link), with a way back home.
Reply NoticePage(const Reply& outcome, const std::string& title);

}  // namespace step_service
