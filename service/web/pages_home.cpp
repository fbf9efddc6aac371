// The home page: today's count, the chart of the recorded days, and setting today's count.
#include <map>
#include <random>

#include "service/local_time.h"
#include "service/tokens.h"
#include "service/web/calendar.h"
#include "service/web/cookies.h"
#include "service/web/handlers.h"
#include "service/web/html.h"
#include "service/web/pages.h"

namespace step_service {
namespace {

int RangeDays(const std::string& text) { return text == "365" ? 365 : 30; }

// Where to go after a change: home, with the range shown before and what was done.
std::string HomeAfter(int rangeDays, const std::string& done) {
  return (rangeDays == 365 ? "/?days=365&done=" : "/?done=") + done;
}

// The messages of the changes that end on the home or sign-in page (named in its query).
std::optional<Notice> DoneNotice(const std::string& done) {
  if (done == "saved") return NoticeOf(OutcomeReply(Outcome::kAccepted));
  if (done == "password") return NoticeOf(OutcomeReply(Outcome::kPasswordChanged));
  if (done == "joined") return NoticeOf(OutcomeReply(Outcome::kJoined));
  return std::nullopt;
}

Reply SignedOutPage(int status, const std::optional<Notice>& notice) {
  Reply page = SignInPage(status, notice, {});
  page.headers.emplace_back("Set-Cookie", ClearedSessionCookie());
  return page;
}

// The home page of `signedIn`, or what went wrong on the way.
Reply Home(const FrontDesk& desk, const SignedIn& signedIn, int rangeDays,
           const std::optional<Notice>& notice, int status) {
  HomeView view;
  view.account = signedIn.account;
  view.antiForgery = AntiForgeryToken(signedIn.id);
  view.rangeDays = rangeDays;
  view.notice = notice;
  view.status = status;
  const std::vector<std::string> dates = DaysEndingWith(LocalStampNow().day, rangeDays);
  std::vector<DayRecord> records;
  const StoreResult listed = desk.store.ListSteps(signedIn.account, dates.front(), records);
  if (listed == StoreResult::kNotFound) return SignedOutPage(200, std::nullopt);
  if (listed != StoreResult::kDone) return NoticePage(StoreFailureReply(listed), "暂时无法显示");
  std::map<std::string, int> counts;
  for (const DayRecord& record : records) counts.emplace(record.day, record.steps);
  for (const std::string& date : dates) {
    const auto found = counts.find(date);
    view.days.push_back(
        {date, found == counts.end() ? std::nullopt : std::optional<int>(found->second)});
  }
  return HomePage(view);
}

// A count drawn evenly from the range of two bounds (in either order), as text; nothing when a
// bound is not a count.
std::optional<std::string> Draw(const std::string& low, const std::string& high) {
  std::optional<int> from = ParseStepCount(low);
  std::optional<int> to = ParseStepCount(high);
  if (!from || !to) return std::nullopt;
  if (*from > *to) std::swap(from, to);
  thread_local std::mt19937 random{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<int>(*from, *to)(random));
}

}  // namespace

Handled ShowHome(const FrontDesk& desk, const WebRequest& request) {
  const std::optional<Notice> done = DoneNotice(QueryValue(request.target, "done"));
  SignedIn signedIn;
  const StoreResult found = FindSignedIn(desk, request, signedIn);
  if (found == StoreResult::kNotFound) {
    // A cookie that names no live session is removed.
    if (signedIn.id.empty()) return {SignInPage(200, done, {}), {}};
    return {SignedOutPage(200, done), {}};
  }
  if (found != StoreResult::kDone)
    return {NoticePage(StoreFailureReply(found), "暂时无法显示"), {}};
  return {Home(desk, signedIn, RangeDays(QueryValue(request.target, "days")), done, 200),
          signedIn.account};
}

Handled RecordStepsFromPage(const FrontDesk& desk, const WebRequest& request) {
  SignedIn signedIn;
  const StoreResult found = FindSignedIn(desk, request, signedIn);
  if (found == StoreResult::kNotFound) {
    return {SignedOutPage(401, NoticeOf(OutcomeReply(Outcome::kNotSignedIn))), {}};
  }
  if (found != StoreResult::kDone) return {NoticePage(StoreFailureReply(found), "未能保存"), {}};
  FormFields fields;
  if (!ReadSignedInForm(request, signedIn, fields)) {
    return {NoticePage(OutcomeReply(Outcome::kCrossSite), "未能保存"), signedIn.account};
  }
  const int rangeDays = RangeDays(FieldOf(fields, "days"));
  // A typed count, or one drawn from the range.
  std::optional<std::string> steps = FieldOf(fields, "steps");
  if (!fields.contains("steps")) steps = Draw(FieldOf(fields, "low"), FieldOf(fields, "high"));
  const Reply recorded =
      steps ? desk.submissions.RecordToday(signedIn.account, request.source, *steps)
            : OutcomeReply(Outcome::kBadStep);
  if (recorded.outcome == Outcome::kAccepted) {
    return {SeeOther(HomeAfter(rangeDays, "saved"), Outcome::kAccepted), signedIn.account};
  }
  Reply page = Home(desk, signedIn, rangeDays, NoticeOf(recorded), recorded.status);
  page.outcome = recorded.outcome;
  page.retryAfter = recorded.retryAfter;
  return {std::move(page), signedIn.account};
}

}  // namespace step_service
