/*
 * Builds the shared HTML pieces of the answers: escaping, the security headers, a whole page
 * around a body, and 303 redirects. HtmlPage and SeeOther both call AddSecurityHeaders, so every
 * reply they make carries those headers.
 */
#include "service/web/html.h"

#include "service/web/assets.h"

namespace step_service {

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  // Escaping only lengthens the text, so this is a lower bound. The bytes of multi-byte UTF-8 are
  // all 0x80 or more and pass through unchanged.
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void AddSecurityHeaders(Reply& reply) {
  // style-src names the inline sheet through AppCssSource(), which lets HtmlPage embed kAppCss in
  // a style element, while script-src 'none' blocks every script.
  reply.headers.emplace_back("Content-Security-Policy",
                             "default-src 'self'; style-src " + AppCssSource() +
                                 "; script-src 'none'; object-src 'none'; base-uri 'none'; "
                                 "form-action 'self'; frame-ancestors 'none'");
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  reply.headers.emplace_back("Referrer-Policy", "no-referrer");
  reply.headers.emplace_back("X-Frame-Options", "DENY");
}

Reply HtmlPage(int status, Outcome outcome, std::string_view title, std::string_view body) {
  Reply reply;
  reply.status = status;
  reply.outcome = outcome;
  reply.contentType = "text/html; charset=utf-8";
  // 512 leaves room for the fixed markup. The title is escaped here, but body goes in as given, so
  // callers must escape anything they put into it.
  reply.body.reserve(kAppCss.size() + body.size() + 512);
  reply.body.append("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n")
      .append("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n")
      .append("<title>")
      .append(HtmlEscape(title))
      .append(" - 步数</title>\n<link rel=\"icon\" href=\"/favicon.svg\" type=\"image/svg+xml\">\n")
      .append("<style>")
      .append(kAppCss)
      .append("</style>\n</head>\n<body>\n")
      .append(body)
      .append("</body>\n</html>\n");
  AddSecurityHeaders(reply);
  return reply;
}

Reply SeeOther(std::string_view location, Outcome outcome) {
  Reply reply;
  reply.status = 303;
  reply.outcome = outcome;
  reply.contentType = "text/plain; charset=utf-8";
  reply.headers.emplace_back("Location", location);
  AddSecurityHeaders(reply);
  return reply;
}

}  // namespace step_service
