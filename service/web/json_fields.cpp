#include "service/web/json_fields.h"

#include "service/utf8.h"

namespace step_service {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Take(char c) {
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }

  // A string literal, its escapes resolved to UTF-8.
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return IsValidUtf8(out) && out.find('\0') == std::string::npos;
      // JSON requires control characters to be escaped, so a raw one fails the literal.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char escape = text_[pos_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          if (!CodePoint(out)) return false;
          break;
        default:
          return false;
      }
    }
    return false;
  }

 private:
  bool Hex4(char32_t& value) {
    // Four characters must remain before any is read; a bad digit fails the whole parse.
    if (pos_ + 4 > text_.size()) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    return true;
  }

  // The code point of a \u escape (the 'u' taken), a surrogate pair joined; appended as UTF-8.
  bool CodePoint(std::string& out) {
    char32_t c;
    if (!Hex4(c)) return false;
    // A low surrogate may only follow a high one, so one standing alone fails.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      char32_t low;
      if (text_.substr(pos_, 2) != "\\u") return false;
      pos_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseJsonStrings(std::string_view json, FormFields& fields) {
  fields.clear();
  Reader reader(json);
  if (!reader.Take('{')) return false;
  // An empty object is accepted with no fields.
  if (reader.Take('}')) return reader.AtEnd();
  do {
    std::string name;
    std::string value;
    if (!reader.String(name) || !reader.Take(':') || !reader.String(value)) return false;
    // Only values are held to kMaxParameterBytes. A repeated name fails emplace and refuses the
    // whole object, and a trailing comma fails because String then finds '}' where a quote should
    // be.
    if (value.size() > kMaxParameterBytes) return false;
    if (!fields.emplace(std::move(name), std::move(value)).second) return false;
  } while (reader.Take(','));
  return reader.Take('}') && reader.AtEnd();
}

}  // namespace step_service
