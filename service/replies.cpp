/*
 * Turns each Outcome into an HTTP reply whose JSON body carries a numeric code and a message.
 * TextOf is the single table of status, code, log name and message. Envelope wraps the code, the
 * message and optional data into the body, with JsonString quoting the strings. AcceptedReply,
 * OutcomeReply and MethodNotAllowedReply fill a Reply from these, and OutcomeName hands the
 * table's names to the log.
 */
#include "service/replies.h"

#include <cstdio>

namespace step_service {
namespace {

// One row of the table: the HTTP status, the body's code (0 for success), a fixed name for the log
// and the message shown to the user.
struct OutcomeText {
  int status;
  int code;
  const char* name;
  const char* msg;
};

OutcomeText TextOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kAccepted:
      return {200, 0, "accepted", "数据提交成功"};
    case Outcome::kHealthy:
      return {200, 0, "healthy", "服务运行正常"};
    case Outcome::kMissingCredentials:
      return {400, 1001, "missing-credentials", "请输入帐号和密码"};
    case Outcome::kBadStep:
      return {400, 1002, "bad-step", "步数须为0到98800之间的整数"};
    case Outcome::kBadEncoding:
      return {400, 1003, "bad-encoding", "请求参数的百分号编码有误"};
    case Outcome::kNotUtf8:
      return {400, 1004, "not-utf8", "请求参数须为UTF-8编码"};
    case Outcome::kRepeated:
      return {400, 1005, "repeated-parameter", "请求参数重复，user、password、step各只能给出一次"};
    case Outcome::kTooLong:
      return {400, 1006, "parameter-too-long", "请求参数过长，每项不能超过1024字节"};
    case Outcome::kWrongCredentials:
      return {401, 2001, "wrong-credentials", "帐号或密码错误"};
    case Outcome::kTooManyAttempts:
      return {429, 2002, "too-many-attempts", "密码错误次数过多，请稍后再试"};
    case Outcome::kNotFound:
      return {404, 4040, "not-found", "请求的地址不存在"};
    case Outcome::kMethodNotAllowed:
      return {405, 4050, "method-not-allowed", "请求方法有误，请使用GET"};
    case Outcome::kBadRequest:
      return {400, 4000, "bad-request", "请求格式有误"};
    case Outcome::kNotImplemented:
      return {501, 5010, "not-implemented", "不支持请求所用的传输编码"};
    case Outcome::kBusy:
      return {503, 5030, "busy", "服务器繁忙，请稍后再试"};
    case Outcome::kStoreUnavailable:
      return {503, 5031, "store-unavailable", "服务暂时无法保存数据，请稍后再试"};
    case Outcome::kPage:
      return {200, 0, "page", ""};
    case Outcome::kSignedIn:
      return {200, 0, "signed-in", "登录成功"};
    case Outcome::kSignedOut:
      return {200, 0, "signed-out", "已退出登录"};
    case Outcome::kPasswordChanged:
      return {200, 0, "password-changed", "密码已修改，其他设备上的登录已退出"};
    case Outcome::kJoined:
      return {200, 0, "joined", "帐号已创建，请登录"};
    case Outcome::kHistory:
      return {200, 0, "history", ""};
    case Outcome::kNotSignedIn:
      return {401, 2003, "not-signed-in", "请先登录"};
    case Outcome::kCrossSite:
      return {403, 4030, "cross-site", "请求来源有误，请刷新页面后重试"};
    case Outcome::kNotJson:
      return {415, 4150, "not-json", "请求内容须为JSON（Content-Type: application/json）"};
    case Outcome::kBadDays:
      return {400, 1007, "bad-days", "days须为1到366之间的整数"};
    case Outcome::kWrongCurrentPassword:
      return {401, 2004, "wrong-current-password", "当前密码错误"};
    case Outcome::kPasswordsDiffer:
      return {400, 1008, "passwords-differ", "两次输入的新密码不一致"};
    case Outcome::kBadNewPassword:
      return {400, 1009, "bad-new-password", "新密码至少须有8个字符，且不超过1024字节"};
    case Outcome::kBadInvitation:
      return {410, 4100, "bad-invitation", "邀请链接无效、已用过或已过期"};
    case Outcome::kNameTaken:
      return {409, 4090, "name-taken", "该帐号已存在"};
    case Outcome::kServerError:
      // kServerError falls through to the fallback row after the switch, which also answers any
      // value outside the listed enumerators.
      break;
  }
  return {500, 5000, "server-error", "服务器内部错误，请稍后再试"};
}

std::string Envelope(int code, std::string_view msg, std::string_view data) {
  std::string body = "{\"code\":" + std::to_string(code) + ",\"msg\":" + JsonString(msg);
  // `data` is appended as it stands, so it must already be JSON; an empty one leaves the "data"
  // member out.
  if (!data.empty()) body.append(",\"data\":").append(data);
  body += '}';
  return body;
}

}  // namespace

Reply AcceptedReply(std::string_view user, int step, std::string_view date) {
  const OutcomeText text = TextOf(Outcome::kAccepted);
  // user and date go through JsonString; step is a plain integer and needs no quoting.
  const std::string data = "{\"user\":" + JsonString(user) + ",\"step\":" + std::to_string(step) +
                           ",\"date\":" + JsonString(date) + "}";
  Reply reply;
  reply.status = text.status;
  reply.body = Envelope(text.code, text.msg, data);
  reply.outcome = Outcome::kAccepted;
  reply.message = text.msg;
  return reply;
}

Reply OutcomeReply(Outcome outcome, std::chrono::seconds retryAfter) {
  const OutcomeText text = TextOf(outcome);
  std::string msg = text.msg;
  if (outcome == Outcome::kTooManyAttempts && retryAfter.count() > 0) {
    // Rounded up to whole minutes, so the user never waits less than told: 61 seconds gives (61 +
    // 59) / 60 = 2, and 60 seconds gives 1. With no wait, the table's fixed message stays.
    const auto minutes = (retryAfter.count() + 59) / 60;
    msg = "密码错误次数过多，请" + std::to_string(minutes) + "分钟后再试";
  }
  Reply reply;
  reply.status = text.status;
  reply.body = Envelope(text.code, msg, {});
  reply.outcome = outcome;
  // Set for every outcome, not only kTooManyAttempts.
  reply.retryAfter = retryAfter;
  reply.message = std::move(msg);
  return reply;
}

Reply MethodNotAllowedReply(std::string_view allowed) {
  // Starts from the generic 405 reply, then rewrites the message and body so both name `allowed`,
  // and adds the Allow header.
  Reply reply = OutcomeReply(Outcome::kMethodNotAllowed);
  reply.message = "请求方法有误，请使用" + std::string(allowed);
  reply.body = Envelope(TextOf(Outcome::kMethodNotAllowed).code, reply.message, {});
  reply.headers.emplace_back("Allow", allowed);
  return reply;
}

const char* OutcomeName(Outcome outcome) { return TextOf(outcome).name; }

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only the quote, the backslash and control bytes are escaped; bytes from 0x80 up pass
    // through, so UTF-8 text stays as it is.
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace step_service
