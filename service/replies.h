#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace step_service {

// What became of a request; each has its HTTP status, reply code and message.
enum class Outcome {
  kAccepted,
  kHealthy,
  kMissingCredentials,
  kBadStep,
  kBadEncoding,
  kNotUtf8,
  kRepeated,
  kTooLong,
  kWrongCredentials,
  kTooManyAttempts,
  kNotFound,
  kMethodNotAllowed,
  kBadRequest,
  kNotImplemented,  // a transfer coding other than chunked
  kServerError,
  kBusy,              // the password checks queued are more than the service takes on
  kStoreUnavailable,  // the database cannot be reached (restarting); nothing was stored
  // The pages and the history API.
  kPage,                  // a page or an asset
  kSignedIn,              // a session began
  kSignedOut,             // a session ended
  kPasswordChanged,       // and the account's other sessions ended
  kJoined,                // an invitation made its account
  kHistory,               // the recorded days
  kNotSignedIn,           // no live session
  kCrossSite,             // a state change from another site, or without its anti-forgery token
  kNotJson,               // a JSON API request of another Content-Type
  kBadDays,               // days not from 1 to 366
  kWrongCurrentPassword,  // a password change with a wrong current password
  kPasswordsDiffer,       // the new password and its repetition differ
  kBadNewPassword,        // a new password too short, too long or not UTF-8
  kBadInvitation,         // unknown, used or expired
  kNameTaken,             // an invitation's name was taken meanwhile
};
inline constexpr size_t kOutcomeCount = static_cast<size_t>(Outcome::kNameTaken) + 1;

struct Reply {
  int status = 500;
  std::string body;  // JSON, UTF-8 (or another contentType)
  Outcome outcome = Outcome::kServerError;
  std::chrono::seconds retryAfter{0};  // for kTooManyAttempts, kBusy and kStoreUnavailable
  std::string message;                 // the msg, for pages that show it
  std::string contentType = "application/json; charset=utf-8";
  std::string cacheControl = "no-store";
  std::vector<std::pair<std::string, std::string>> headers;  // further headers, in order
};

// {"code":0,"msg":"数据提交成功","data":{"user":...,"step":...,"date":...}}
Reply AcceptedReply(std::string_view user, int step, std::string_view date);

// {"code":N,"msg":...} for every other outcome; `retryAfter` is sent with kTooManyAttempts
// (whose msg names the minutes) and kBusy.
Reply OutcomeReply(Outcome outcome, std::chrono::seconds retryAfter = std::chrono::seconds(0));

// 405 for a path whose only method is `allowed`: {"code":4050,"msg":"请求方法有误，请使用POST"}.
Reply MethodNotAllowedReply(std::string_view allowed);

// A short fixed word for the log line, e.g. "accepted", "wrong-credentials".
const char* OutcomeName(Outcome outcome);

// `text` (UTF-8) as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace step_service
