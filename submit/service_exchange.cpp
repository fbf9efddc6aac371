#include "submit/service_exchange.h"

#include "charset/convert_charset.h"
#include "submit/step_service.h"
#include "web/url_text.h"

namespace {

// The status code of a raw header block ("HTTP/1.1 200 OK\r\n..."); 0 when there is none.
int StatusOf(const Text& rawHeaders) {
  if (!TextStartsWith(rawHeaders, "HTTP/")) return 0;
  return TextToInt(TextBetween(rawHeaders, " ", "\r\n"));
}

}  // namespace

ServiceReply AskStepService(const Text& path, WebRequestOptions request) {
  ServiceReply reply;
  Text rawHeaders;
  request.returnedHeaders = &rawHeaders;
  request.deadlineMs = SubmissionDeadlineMs();
  request.failure = &reply.failure;
  request.serverCertificate = &reply.certificate;
  reply.body = BytesToText(ConvertCharset(WebRequest(StepServiceAddress() + path, request)));
  reply.status = StatusOf(rawHeaders);
  return reply;
}
