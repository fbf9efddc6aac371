// The pages of the account: sign in and out, the password change, invitations.
#include "service/invitations.h"
#include "service/local_time.h"
#include "service/tokens.h"
#include "service/utf8.h"
#include "service/web/cookies.h"
#include "service/web/handlers.h"
#include "service/web/html.h"
#include "service/web/pages.h"
#include "service/web/same_origin.h"

namespace step_service {
namespace {

constexpr size_t kMinPasswordCharacters = 8;

// A password someone chooses here: 8 characters or more, at most kMaxParameterBytes of UTF-8.
bool IsAcceptableNewPassword(const std::string& password) {
  // The byte cap and UTF-8 check come first, so the count only runs over a bounded, well-formed
  // string.
  if (password.size() > kMaxParameterBytes || !IsValidUtf8(password)) return false;
  size_t characters = 0;
  // Counts characters by skipping continuation bytes (10xxxxxx). Example: eight Chinese characters
  // are 24 bytes but 8 characters and pass; seven ASCII letters are refused.
  for (const char c : password) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters >= kMinPasswordCharacters;
}

// The refusal of a new password and its repetition, or nothing when they will do.
std::optional<Reply> NewPasswordRefusal(const FormFields& fields) {
  // A mismatch is reported before the length rule, so two different short passwords get
  // kPasswordsDiffer.
  if (FieldOf(fields, "new") != FieldOf(fields, "again")) {
    return OutcomeReply(Outcome::kPasswordsDiffer);
  }
  if (!IsAcceptableNewPassword(FieldOf(fields, "new"))) {
    return OutcomeReply(Outcome::kBadNewPassword);
  }
  return std::nullopt;
}

Reply WithRetryAfter(Reply page, const Reply& outcome) {
  // The page keeps its HTML but takes the refusal's outcome and retryAfter, so the delay of a
  // back-off reaches the reply.
  page.outcome = outcome.outcome;
  page.retryAfter = outcome.retryAfter;
  return page;
}

Reply CrossSitePage() { return NoticePage(OutcomeReply(Outcome::kCrossSite), "请求未被接受"); }

Reply NotSignedInPage() {
  // A 401 with the sign-in form; the cookie is cleared because it names no live session.
  Reply page = SignInPage(401, NoticeOf(OutcomeReply(Outcome::kNotSignedIn)), {});
  page.headers.emplace_back("Set-Cookie", ClearedSessionCookie());
  return page;
}

}  // namespace

Handled SignIn(const FrontDesk& desk, const WebRequest& request, ScryptArea& area) {
  // The origin check comes before the form is parsed or any password is checked.
  if (!IsSameOrigin(request)) return {CrossSitePage(), {}};
  FormFields fields;
  if (ParseForm(request.body, fields) != QueryFault::kNone) {
    return {SignInPage(400, NoticeOf(OutcomeReply(Outcome::kBadRequest)), {}), {}};
  }
  const std::string user = FieldOf(fields, "user");
  if (auto refusal =
          desk.submissions.CheckPassword(user, FieldOf(fields, "password"), request.source, area)) {
    return {WithRetryAfter(SignInPage(refusal->status, NoticeOf(*refusal), user), *refusal), user};
  }
  std::string id;
  const StoreResult begun = desk.sessions.Begin(user, Sessions::Clock::now(), id);
  // A session that could not be stored gives a notice page rather than the sign-in form.
  if (begun != StoreResult::kDone) return {NoticePage(StoreFailureReply(begun), "未能登录"), user};
  // A 303 to / after the POST, so reloading the home page does not send the form again.
  Reply reply = SeeOther("/", Outcome::kSignedIn);
  reply.headers.emplace_back("Set-Cookie", SessionCookie(id));
  return {std::move(reply), user};
}

Handled SignOut(const FrontDesk& desk, const WebRequest& request) {
  SignedIn signedIn;
  const StoreResult found = FindSignedIn(desk, request, signedIn);
  // Only a live session needs the form's token and an End. Without one the cookie is simply
  // cleared and the user is sent home.
  if (found == StoreResult::kDone) {
    FormFields fields;
    if (!ReadSignedInForm(request, signedIn, fields)) return {CrossSitePage(), signedIn.account};
    const StoreResult ended = desk.sessions.End(signedIn.id);
    if (ended != StoreResult::kDone) {
      return {NoticePage(StoreFailureReply(ended), "未能退出"), signedIn.account};
    }
  } else if (found != StoreResult::kNotFound) {
    return {NoticePage(StoreFailureReply(found), "未能退出"), {}};
  }
  Reply reply = SeeOther("/", Outcome::kSignedOut);
  reply.headers.emplace_back("Set-Cookie", ClearedSessionCookie());
  return {std::move(reply), signedIn.account};
}

Handled ShowPasswordPage(const FrontDesk& desk, const WebRequest& request) {
  SignedIn signedIn;
  const StoreResult found = FindSignedIn(desk, request, signedIn);
  // Without a session this GET is redirected to /, where the sign-in form shows, rather than given
  // a 401 page.
  if (found == StoreResult::kNotFound) return {SeeOther("/", Outcome::kNotSignedIn), {}};
  if (found != StoreResult::kDone)
    return {NoticePage(StoreFailureReply(found), "暂时无法显示"), {}};
  return {PasswordPage(200, signedIn.account, AntiForgeryToken(signedIn.id), std::nullopt),
          signedIn.account};
}

Handled ChangePassword(const FrontDesk& desk, const WebRequest& request, ScryptArea& area) {
  SignedIn signedIn;
  const StoreResult found = FindSignedIn(desk, request, signedIn);
  if (found == StoreResult::kNotFound) return {NotSignedInPage(), {}};
  if (found != StoreResult::kDone) return {NoticePage(StoreFailureReply(found), "未能修改"), {}};
  FormFields fields;
  if (!ReadSignedInForm(request, signedIn, fields)) return {CrossSitePage(), signedIn.account};
  const std::string antiForgery = AntiForgeryToken(signedIn.id);
  // refused shows the password page again with the refusal's status, notice and delay, keeping the
  // token so the form can be sent again.
  const auto refused = [&](Reply outcome) {
    // A wrong current password counts for the back-off like any wrong password.
    if (outcome.outcome == Outcome::kWrongCredentials) {
      outcome = OutcomeReply(Outcome::kWrongCurrentPassword);
    }
    return Handled{WithRetryAfter(PasswordPage(outcome.status, signedIn.account, antiForgery,
                                               NoticeOf(outcome)),
                                  outcome),
                   signedIn.account};
  };
  // The new password's own rules are checked first, and only then is the current password checked
  // in the hashing area.
  if (auto refusal = NewPasswordRefusal(fields)) return refused(*refusal);
  if (auto refusal = desk.submissions.CheckPassword(signedIn.account, FieldOf(fields, "current"),
                                                    request.source, area)) {
    return refused(*refusal);
  }
  const std::optional<PasswordHash> hash = HashPassword(FieldOf(fields, "new"), area);
  if (!hash) return refused(OutcomeReply(Outcome::kServerError));
  // The hash is stored before the other sessions end; if storing fails, no session is ended.
  StoreResult changed = desk.store.SetPasswordHash(signedIn.account, *hash);
  // Every other session of the account ends; this one goes on.
  if (changed == StoreResult::kDone)
    changed = desk.sessions.EndOthers(signedIn.account, signedIn.id);
  if (changed != StoreResult::kDone) return refused(StoreFailureReply(changed));
  return {SeeOther("/?done=password", Outcome::kPasswordChanged), signedIn.account};
}

Handled ShowInvitation(const FrontDesk& desk, const WebRequest& request) {
  // Example: a target of kJoinPath + "abc?x=1" gives "abc". Without a '?', find returns npos, the
  // length wraps to a huge count, and substr takes the rest of the target.
  const std::string token =
      request.target.substr(kJoinPath.size(), request.target.find('?') - kJoinPath.size());
  std::string account;
  // A token of the wrong shape counts as not found without a store lookup; otherwise only the
  // token's hash is looked up, against the current time in milliseconds.
  const StoreResult found =
      IsTokenShaped(token)
          ? desk.store.FindInvitation(TokenHash(token), EpochMilliseconds(Sessions::Clock::now()),
                                      account)
          : StoreResult::kNotFound;
  if (found == StoreResult::kNotFound) {
    return {NoticePage(OutcomeReply(Outcome::kBadInvitation), "邀请链接不可用"), {}};
  }
  if (found != StoreResult::kDone)
    return {NoticePage(StoreFailureReply(found), "暂时无法显示"), {}};
  return {JoinPage(200, token, account, std::nullopt), account};
}

Handled Join(const FrontDesk& desk, const WebRequest& request, ScryptArea& area) {
  if (!IsSameOrigin(request)) return {CrossSitePage(), {}};
  FormFields fields;
  const std::string token =
      ParseForm(request.body, fields) == QueryFault::kNone ? FieldOf(fields, "token") : "";
  // One timestamp serves both the lookup and the redemption, so both judge the invitation at the
  // same moment.
  const int64_t now = EpochMilliseconds(Sessions::Clock::now());
  std::string account;
  StoreResult result = IsTokenShaped(token)
                           ? desk.store.FindInvitation(TokenHash(token), now, account)
                           : StoreResult::kNotFound;
  if (result == StoreResult::kDone) {
    if (auto refusal = NewPasswordRefusal(fields)) {
      return {
          WithRetryAfter(JoinPage(refusal->status, token, account, NoticeOf(*refusal)), *refusal),
          account};
    }
    const std::optional<PasswordHash> hash = HashPassword(FieldOf(fields, "new"), area);
    // A failed hash becomes kFailed and falls through to the default branch below.
    result = hash ? desk.store.RedeemInvitation(TokenHash(token), now, *hash, account)
                  : StoreResult::kFailed;
  }
  switch (result) {
    case StoreResult::kDone:
      return {SeeOther("/?done=joined", Outcome::kJoined), account};
    case StoreResult::kNotFound:
      return {NoticePage(OutcomeReply(Outcome::kBadInvitation), "邀请链接不可用"), account};
    // kExists means the account's name is already taken, reported as kNameTaken.
    case StoreResult::kExists:
      return {NoticePage(OutcomeReply(Outcome::kNameTaken), "邀请链接不可用"), account};
    default:
      return {NoticePage(StoreFailureReply(result), "未能创建帐号"), account};
  }
}

}  // namespace step_service
