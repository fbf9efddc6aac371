/*
 * Turns an internet client error code into a GBK message that names the service and its host.
 * Certificate refusals are checked first, then known connection codes, and any other code is shown
 * as a number.
 */
#include "submit/service_problem.h"

#include "platform/wininet/wininet.h"

bool IsCertificateRefusal(std::uint32_t failure) {
  switch (failure) {
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
      return true;
    default:
      return false;
  }
}

Text UnansweredProblem(std::uint32_t failure, const Text& host, const Text& notDone) {
  const Text service = "步数服务（" + host + "）";
  // notDone appears only where a retry would not help; transient failures ask the user to try
  // again.
  if (IsCertificateRefusal(failure)) return service + "的证书不受信任，" + notDone + "。";
  switch (failure) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT:
      return "无法连接" + service + "，请检查网络后再试。";
    case ERROR_INTERNET_TIMEOUT:
      return service + "没有及时应答，请稍后再试。";
    // A failed secure channel is also worded as an untrusted certificate, though
    // IsCertificateRefusal does not count it.
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
      return service + "的证书不受信任，" + notDone + "。";
    case ERROR_HTTP_REDIRECT_FAILED:
      return service + "把请求转向了别处，" + notDone + "。";
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
      return service + "的回复中断或有误，请稍后再试。";
    default:
      return "未能收到" + service + "的回复（错误 " + NumberToText(static_cast<int>(failure)) +
             "）。";
  }
}
