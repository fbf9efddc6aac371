#include "submit/step_submission.h"

#include "json/json_document.h"
#include "platform/wininet/wininet.h"
#include "submit/service_exchange.h"
#include "submit/service_problem.h"
#include "submit/step_service.h"
#include "web/query_value.h"

const Text kStepsAccepted = "数据提交成功";

SubmissionOutcome SubmitStepCount(const Text& account, const Text& password, const Text& steps) {
  JsonDocument document;

  // Each value is percent-encoded as UTF-8, so '&', '#', '+', '%' and spaces in a password reach
  // the service as typed.
  const ServiceReply reply = AskStepService("/api/mi?user=" + EncodeQueryValue(account) +
                                            "&password=" + EncodeQueryValue(password) +
                                            "&step=" + EncodeQueryValue(steps));
  document.Parse(reply.body);

  SubmissionOutcome outcome;
  outcome.message = document.GetText("msg");
  outcome.accepted = outcome.message == kStepsAccepted;
  outcome.failure = reply.failure;
  outcome.status = reply.status;
  outcome.cancelled = outcome.failure == ERROR_INTERNET_OPERATION_CANCELLED;
  return outcome;
}

Text OutcomeMessage(const SubmissionOutcome& outcome) {
  if (!outcome.message.empty()) return outcome.message;
  if (outcome.failure != 0) {
    return UnansweredProblem(outcome.failure, StepServiceHost(), "步数没有发送");
  }
  // A reply came, but without a message.
  const Text service = "步数服务（" + StepServiceHost() + "）";
  if (outcome.status >= 300 && outcome.status < 400) {
    return service + "把请求转向了别处（HTTP " + NumberToText(outcome.status) + "），未予跟随。";
  }
  return service + "的回复中没有消息（HTTP " + NumberToText(outcome.status) + "）。";
}
