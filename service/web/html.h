#pragma once

#include <string>
#include <string_view>

#include "service/replies.h"

namespace step_service {

// `text` (UTF-8) made safe for HTML content and quoted attribute values.
std::string HtmlEscape(std::string_view text);

// Adds the headers every answer of the pages and the history API carries:
// Content-Security-Policy (nothing from elsewhere, no inline script, the one inline style sheet
// by its hash, no framing), X-Content-Type-Options: nosniff, Referrer-Policy: no-referrer.
void AddSecurityHeaders(Reply& reply);

// A whole page in Chinese: the document with `title`, the style sheet, the icon, and `body`
// (HTML) inside <body>; with the security headers and Cache-Control: no-store.
Reply HtmlPage(int status, Outcome outcome, std::string_view title, std::string_view body);

// 303 See Other to `location` (a path of this service).
Reply SeeOther(std::string_view location, Outcome outcome);

}  // namespace step_service
