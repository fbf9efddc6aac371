/*
 * Decodes URL query strings and form bodies into decoded key-value pairs, and parses step counts.
 * ForEachPair splits the input at '&' and '=', Decode percent-decodes and checks each piece, and a
 * callback from the caller files each pair; the first fault from any of them ends the walk.
 * ParseSubmissionQuery keeps only three known keys, ParseForm keeps every key in a map, and both
 * cap a value at kMaxParameterBytes.
 */
#include "service/query.h"

#include "service/utf8.h"

namespace step_service {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one key or value; a fault leaves `out` unspecified. In a form's body '+' is a space;
// in a URL's query it is itself.
QueryFault Decode(std::string_view piece, bool plusIsSpace, std::string& out) {
  // Cleared first because the callback may have moved the previous pair's strings out, leaving
  // them in an unspecified state.
  out.clear();
  for (size_t i = 0; i < piece.size(); ++i) {
    char c = piece[i];
    // The '+' test is on the raw byte, so with plusIsSpace "a%2Bb" decodes to "a+b" while "a+b"
    // decodes to "a b".
    if (c == '+' && plusIsSpace) {
      c = ' ';
    } else if (c == '%') {
      // An escape needs two more bytes: "%4" at the end of a piece, where i + 2 equals its size,
      // is rejected.
      if (i + 2 >= piece.size()) return QueryFault::kBadEncoding;
      const int high = HexValue(piece[i + 1]);
      const int low = HexValue(piece[i + 2]);
      if (high < 0 || low < 0) return QueryFault::kBadEncoding;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Checked after decoding, so both a raw NUL and "%00" are refused.
    if (c == '\0') return QueryFault::kBadEncoding;
    out.push_back(c);
  }
  if (!IsValidUtf8(out)) return QueryFault::kNotUtf8;
  return QueryFault::kNone;
}

// Decodes each key=value piece of `raw` and hands it to `take`, which may answer a fault; stops
// at the first fault.
QueryFault ForEachPair(std::string_view raw, bool plusIsSpace,
                       const std::function<QueryFault(std::string&, std::string&)>& take) {
  std::string key;
  std::string value;
  while (!raw.empty()) {
    const size_t amp = raw.find('&');
    const std::string_view piece = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    // Empty pieces, as in "a=1&&b=2" or after a trailing '&', are skipped without a fault.
    if (piece.empty()) continue;

    const size_t eq = piece.find('=');
    // A piece with no '=' gives its whole text as the key and an empty value.
    const std::string_view rawValue =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    QueryFault fault = Decode(piece.substr(0, eq), plusIsSpace, key);
    if (fault == QueryFault::kNone) fault = Decode(rawValue, plusIsSpace, value);
    if (fault == QueryFault::kNone) fault = take(key, value);
    if (fault != QueryFault::kNone) return fault;
  }
  return QueryFault::kNone;
}

}  // namespace

SubmissionQuery ParseSubmissionQuery(std::string_view rawQuery) {
  SubmissionQuery query;
  query.fault = ForEachPair(rawQuery, false, [&](std::string& key, std::string& value) {
    std::optional<std::string>* slot = key == "user"       ? &query.user
                                       : key == "password" ? &query.password
                                       : key == "step"     ? &query.step
                                                           : nullptr;
    if (slot == nullptr) return QueryFault::kNone;
    if (slot->has_value()) return QueryFault::kRepeated;
    if (value.size() > kMaxParameterBytes) return QueryFault::kTooLong;
    *slot = std::move(value);
    return QueryFault::kNone;
  });
  return query;
}

QueryFault ParseForm(std::string_view body, FormFields& fields) {
  fields.clear();
  return ForEachPair(body, true, [&](std::string& key, std::string& value) {
    if (value.size() > kMaxParameterBytes) return QueryFault::kTooLong;
    return fields.emplace(std::move(key), std::move(value)).second ? QueryFault::kNone
                                                                   : QueryFault::kRepeated;
  });
}

std::optional<int> ParseStepCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Checked after each digit, so a long run of digits stops before it can overflow: "98801"
    // fails at its last digit. Leading zeros pass, so "007" gives 7.
    value = value * 10 + (c - '0');
    if (value > kMaxSteps) return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace step_service
