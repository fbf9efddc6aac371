#pragma once

#include <boost/beast/http/message.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "service/replies.h"

namespace step_service {

// Whether a parsed request breaks HTTP/1.1's message rules (RFC 9112 3.2, 6.1), which the
// parser lets through: an HTTP/1.1 request without a Host line or with several (kBadRequest),
// Transfer-Encoding on HTTP/1.0 (kBadRequest), a transfer coding other than one final chunked
// (kNotImplemented; chunked twice or an empty list: kBadRequest). Empty when it keeps them. The
// connection must close after such a request: where its body ends cannot be trusted.
std::optional<Outcome> MessageFault(const boost::beast::http::request_header<>& request);

// Every line of the field `name` as one list, in order (RFC 9110 5.3), e.g. all X-Forwarded-For
// lines; empty when there is none.
std::string CombinedField(const boost::beast::http::fields& fields, std::string_view name);

}  // namespace step_service
