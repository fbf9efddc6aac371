#include "service/http_rules.h"

#include <boost/beast/core/string.hpp>

namespace step_service {
namespace {

namespace http = boost::beast::http;

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The fault of a Transfer-Encoding list on an HTTP/1.1 request, if any: chunked is the one
// coding this service takes, and it must come once (RFC 9112 6.1).
std::optional<Outcome> TransferCodingFault(std::string_view codings) {
  size_t chunked = 0;
  while (!codings.empty()) {
    const size_t comma = codings.find(',');
    const std::string_view element = Trimmed(codings.substr(0, comma));
    codings.remove_prefix(comma == std::string_view::npos ? codings.size() : comma + 1);
    if (element.empty()) continue;  // empty list elements do not count (RFC 9110 5.6.1)
    // A coding's name ends where its parameters start.
    const std::string_view name = Trimmed(element.substr(0, element.find(';')));
    if (!boost::beast::iequals({name.data(), name.size()}, "chunked")) {
      return Outcome::kNotImplemented;
    }
    ++chunked;
  }
  // Only chunked is left: once, or the body's end is not known.
  if (chunked != 1) return Outcome::kBadRequest;
  return std::nullopt;
}

}  // namespace

std::optional<Outcome> MessageFault(const http::request_header<>& request) {
  const size_t hosts = request.count(http::field::host);
  if (hosts > 1 || (hosts == 0 && request.version() >= 11)) return Outcome::kBadRequest;
  if (request.count(http::field::transfer_encoding) == 0) return std::nullopt;
  if (request.version() < 11) return Outcome::kBadRequest;
  return TransferCodingFault(CombinedField(request, "Transfer-Encoding"));
}

std::string CombinedField(const http::fields& fields, std::string_view name) {
  std::string combined;
  const auto [first, last] =
      fields.equal_range(boost::beast::string_view(name.data(), name.size()));
  for (auto line = first; line != last; ++line) {
    if (!combined.empty()) combined += ", ";
    combined.append(line->value().data(), line->value().size());
  }
  return combined;
}

}  // namespace step_service
