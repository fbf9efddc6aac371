#include "submit/step_history.h"

#include <algorithm>

#include "charset/convert_charset.h"
#include "json/json_document.h"
#include "submit/service_exchange.h"
#include "submit/service_problem.h"
#include "submit/step_service.h"

namespace {

const Text kSessionPath = "/api/session";

// value as a JSON string: UTF-8, with '"', '\' and control characters escaped. Escaped after
// the conversion: a GBK trail byte may be '\'.
Text JsonString(const Text& gbk) {
  // Written as UTF-8 by the stream object, its byte order mark first: skipped.
  const ByteSet utf8 = ConvertCharset(TextToBytes(gbk), "GBK", "UTF-8", 3);
  Text quoted = "\"";
  for (std::uint8_t byte : utf8) {
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
    } else if (byte < 0x20) {
      static constexpr char kDigits[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += kDigits[byte >> 4];
      quoted += kDigits[byte & 0xF];
    } else {
      quoted += static_cast<char>(byte);
    }
  }
  return quoted + "\"";
}

// The session travels in cookies alone: given cookies keep the requests off the process-wide
// cookie store, and each reply's cookies are merged into them.
ServiceReply AskInSession(const Text& path, WebRequestOptions request, Text& cookies) {
  request.cookies = &cookies;
  return AskStepService(path, request);
}

}  // namespace

StepHistory FetchStepHistory(const Text& account, const Text& password, int days) {
  StepHistory history;
  Text cookies;
  ByteSet signIn = TextToBytes("{\"user\":" + JsonString(account) +
                               ",\"password\":" + JsonString(password) + "}");
  ServiceReply reply = AskInSession(kSessionPath,
                                    {.method = Verb::Post,
                                     .extraHeaders = "Content-Type: application/json",
                                     .postBytes = &signIn},
                                    cookies);
  const bool signedIn = reply.status == 200 && !cookies.empty();
  if (signedIn) {
    reply = AskInSession("/api/history?days=" + NumberToText(days), {}, cookies);
    AskInSession(kSessionPath, {.method = Verb::Delete}, cookies);
  }

  JsonDocument document;
  document.Parse(reply.body);
  history.failure = reply.failure;
  history.status = reply.status;
  history.received = signedIn && reply.status == 200 && document.GetType("days") == kJsonArray;
  if (!history.received) {
    // A sign-in answered 200 without a session is no answer to the question either.
    history.message = reply.status == 200 ? Text() : document.GetText("msg");
    return history;
  }
  history.json = reply.body;
  const int count = document.GetCount("days");
  for (int i = 0; i < count; ++i) {
    const Text day = "days[" + NumberToText(i) + "]";
    history.days.push_back({.date = document.GetText(day + ".date"),
                            .steps = TextToInt(document.GetText(day + ".steps"))});
  }
  // The service gives the newest first.
  std::reverse(history.days.begin(), history.days.end());
  return history;
}

Text HistoryProblem(const StepHistory& history) {
  if (!history.message.empty()) return history.message;
  if (history.failure != 0) {
    return UnansweredProblem(history.failure, StepServiceHost(), "没有读取记录");
  }
  return "步数服务（" + StepServiceHost() + "）的回复中没有记录（HTTP " +
         NumberToText(history.status) + "）。";
}
