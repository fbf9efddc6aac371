// The history API for clients other than the pages: sign in for a session cookie, read the
// recorded days, sign out. JSON in UTF-8, with the codes and msgs of /api/mi.
#include "service/local_time.h"
#include "service/web/calendar.h"
#include "service/web/cookies.h"
#include "service/web/handlers.h"
#include "service/web/html.h"
#include "service/web/json_fields.h"
#include "service/web/same_origin.h"

namespace step_service {
namespace {

// days must be from 1 to this; 366 is enough for a full leap year.
constexpr int kMaxHistoryDays = 366;

Reply Json(Reply reply) {
  AddSecurityHeaders(reply);
  return reply;
}

// application/json, with or without parameters such as charset.
bool IsJson(std::string_view contentType) {
  // Example: "Application/JSON; charset=utf-8" keeps "Application/JSON", is lowered with spaces
  // and tabs dropped, and matches.
  const std::string_view type = contentType.substr(0, contentType.find(';'));
  std::string lower;
  for (const char c : type) {
    if (c != ' ' && c != '\t')
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower == "application/json";
}

}  // namespace

Handled ApiSignIn(const FrontDesk& desk, const WebRequest& request, ScryptArea& area) {
  // A page of another site cannot send JSON without asking first (CORS), which is never allowed.
  if (!IsJson(request.contentType)) return {Json(OutcomeReply(Outcome::kNotJson)), {}};
  if (!IsNotCrossSite(request)) return {Json(OutcomeReply(Outcome::kCrossSite)), {}};
  FormFields fields;
  if (!ParseJsonStrings(request.body, fields))
    return {Json(OutcomeReply(Outcome::kBadRequest)), {}};
  // A missing user or password field reads as empty and is left for CheckPassword to judge.
  const std::string user = FieldOf(fields, "user");
  if (auto refusal =
          desk.submissions.CheckPassword(user, FieldOf(fields, "password"), request.source, area)) {
    // A refusal from CheckPassword goes back unchanged, as JSON with the security headers.
    return {Json(*refusal), user};
  }
  std::string id;
  const StoreResult begun = desk.sessions.Begin(user, Sessions::Clock::now(), id);
  // The password was accepted but no session could be stored: the store's failure is returned and
  // no cookie is set.
  if (begun != StoreResult::kDone) return {Json(StoreFailureReply(begun)), user};
  Reply reply = Json(OutcomeReply(Outcome::kSignedIn));
  reply.headers.emplace_back("Set-Cookie", SessionCookie(id));
  return {std::move(reply), user};
}

Handled ApiSignOut(const FrontDesk& desk, const WebRequest& request) {
  if (!IsNotCrossSite(request)) return {Json(OutcomeReply(Outcome::kCrossSite)), {}};
  SignedIn signedIn;
  const StoreResult found = FindSignedIn(desk, request, signedIn);
  // Having no live session counts as already signed out, so the cookie is still cleared and
  // kSignedOut returned; only a store failure while finding or ending the session stops that.
  StoreResult ended = found == StoreResult::kNotFound ? StoreResult::kDone : found;
  if (found == StoreResult::kDone) ended = desk.sessions.End(signedIn.id);
  if (ended != StoreResult::kDone) return {Json(StoreFailureReply(ended)), signedIn.account};
  Reply reply = Json(OutcomeReply(Outcome::kSignedOut));
  reply.headers.emplace_back("Set-Cookie", ClearedSessionCookie());
  return {std::move(reply), signedIn.account};
}

Handled ApiHistory(const FrontDesk& desk, const WebRequest& request) {
  SignedIn signedIn;
  const StoreResult found = FindSignedIn(desk, request, signedIn);
  if (found == StoreResult::kNotFound) return {Json(OutcomeReply(Outcome::kNotSignedIn)), {}};
  if (found != StoreResult::kDone) return {Json(StoreFailureReply(found)), {}};
  // days is read from the query like a step count; absent or not a number gives nothing and so
  // kBadDays. Example: ?days=30 asks for 30 dates ending today.
  const std::optional<int> days = ParseStepCount(QueryValue(request.target, "days"));
  if (!days || *days < 1 || *days > kMaxHistoryDays) {
    return {Json(OutcomeReply(Outcome::kBadDays)), signedIn.account};
  }
  const std::vector<std::string> dates = DaysEndingWith(LocalStampNow().day, *days);
  std::vector<DayRecord> records;
  // Only the first date of the range goes to the store, as where the listing starts; the store's
  // kNotFound is answered like a missing session.
  const StoreResult listed = desk.store.ListSteps(signedIn.account, dates.front(), records);
  if (listed == StoreResult::kNotFound) return {Json(OutcomeReply(Outcome::kNotSignedIn)), {}};
  if (listed != StoreResult::kDone) return {Json(StoreFailureReply(listed)), signedIn.account};
  Reply reply = OutcomeReply(Outcome::kHistory);
  // The body is built by hand: each record becomes {"date":...,"steps":n}, joined by commas, with
  // the date quoted by JsonString. Only recorded days appear; with none the body is
  // {"code":0,"days":[]}.
  reply.body = "{\"code\":0,\"days\":[";
  for (size_t i = 0; i < records.size(); ++i) {
    reply.body += (i ? ",{\"date\":" : "{\"date\":") + JsonString(records[i].day) +
                  ",\"steps\":" + std::to_string(records[i].steps) + "}";
  }
  reply.body += "]}";
  return {Json(std::move(reply)), signedIn.account};
}

}  // namespace step_service
