#include "platform/files/profile_text.h"

#include "platform/codepage/codepage.h"

#include <cstddef>

namespace {

std::string_view Trim(std::string_view s) {
  std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x81; }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// ASCII letters equal in either case; a double-byte character (lead byte 0x81 and above) must
// match exactly, so that its trail byte is never folded.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// A line ends at CR LF, LF or a lone CR.
template <class Char>
std::vector<std::basic_string_view<Char>> SplitLines(std::basic_string_view<Char> content) {
  std::vector<std::basic_string_view<Char>> lines;
  while (!content.empty()) {
    std::size_t end = 0;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n') ++end;
    lines.push_back(content.substr(0, end));
    if (end < content.size() && content[end] == '\r') ++end;
    if (end < content.size() && content[end] == '\n') ++end;
    content.remove_prefix(end);
  }
  return lines;
}

// The name of a "[name]" line, up to the last ']' (a trail byte is no ']'); none for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line[0] != '[') return std::nullopt;
  std::optional<std::size_t> close;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (IsLeadByte(line[i])) {
      ++i;
    } else if (line[i] == ']') {
      close = i;
    }
  }
  if (!close) return std::nullopt;
  return Trim(line.substr(1, *close - 1));
}

// A "key=value" line split at its first '='; a line without one is a key with no value.
std::pair<std::string_view, std::string_view> Entry(std::string_view line) {
  std::size_t sign = line.find('=');
  if (sign == std::string_view::npos) return {Trim(line), {}};
  return {Trim(line.substr(0, sign)), Trim(line.substr(sign + 1))};
}

// Without one pair of matching quotes around it (a lone quote stays).
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

struct Located {
  std::optional<std::size_t> sectionLine;  // the "[section]" line
  std::size_t sectionEnd = 0;              // one past its last non-blank line
  std::optional<std::size_t> keyLine;
};

Located Locate(const std::vector<std::string_view>& lines, std::string_view section,
               std::string_view key) {
  Located found;
  section = Trim(section);
  key = Trim(key);
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::string_view> name = SectionName(lines[i]);
    if (name) {
      if (found.sectionLine) break;  // past the first matching section
      inside = SameName(*name, section);
      if (inside) {
        found.sectionLine = i;
        found.sectionEnd = i + 1;
      }
      continue;
    }
    if (!inside || Trim(lines[i]).empty()) continue;
    found.sectionEnd = i + 1;
    if (!found.keyLine && SameName(Entry(lines[i]).first, key)) found.keyLine = i;
  }
  return found;
}

// A write as lines: `removed` lines taken away at `at` and the GBK lines `added` put there.
struct LineEdit {
  std::size_t at = 0;
  std::size_t removed = 0;
  std::vector<std::string> added;
};

LineEdit PlanEdit(const std::vector<std::string_view>& lines, std::string_view section,
                  std::string_view key, std::optional<std::string_view> value) {
  Located found = Locate(lines, section, key);
  if (!value) {
    return found.keyLine ? LineEdit{*found.keyLine, 1, {}} : LineEdit{lines.size(), 0, {}};
  }
  std::string entry = std::string(Trim(key)) + "=" + std::string(*value);
  if (found.keyLine) return {*found.keyLine, 1, {entry}};
  if (found.sectionLine) return {found.sectionEnd, 0, {entry}};
  return {lines.size(), 0, {"[" + std::string(Trim(section)) + "]", entry}};
}

// lines with edit made, each ending in CR LF; fromGbk gives an added line the file's form.
template <class Char, class FromGbk>
std::basic_string<Char> Rewritten(const std::vector<std::basic_string_view<Char>>& lines,
                                  const LineEdit& edit, FromGbk fromGbk) {
  std::basic_string<Char> result;
  auto put = [&result](std::basic_string_view<Char> line) {
    result.append(line);
    result.push_back('\r');
    result.push_back('\n');
  };
  for (std::size_t i = 0; i < edit.at; ++i) put(lines[i]);
  for (const std::string& line : edit.added) put(fromGbk(line));
  for (std::size_t i = edit.at + edit.removed; i < lines.size(); ++i) put(lines[i]);
  return result;
}

// Notepad's "Unicode": UTF-16LE after its byte order mark.
bool IsUtf16File(std::string_view bytes) { return bytes.starts_with("\xFF\xFE"); }

// The characters after the byte order mark (an odd last byte is no character).
std::u16string Utf16Text(std::string_view bytes) {
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    auto low = static_cast<unsigned char>(bytes[i]);
    auto high = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(low | high << 8));
  }
  return text;
}

std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Each line of a UTF-16 text in GBK (line by line: a U+0000 ends only its own line).
std::vector<std::string> GbkLines(const std::vector<std::u16string_view>& lines) {
  std::vector<std::string> gbk;
  for (std::u16string_view line : lines) gbk.push_back(GbkFromUtf16(line));
  return gbk;
}

}  // namespace

std::string ProfileText(std::string_view fileBytes) {
  if (!IsUtf16File(fileBytes)) return std::string(fileBytes);
  std::u16string text = Utf16Text(fileBytes);
  std::string gbk;
  for (const std::string& line : GbkLines(SplitLines<char16_t>(text))) gbk.append(line + "\n");
  return gbk;
}

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  std::vector<std::string_view> lines = SplitLines(text);
  Located found = Locate(lines, section, key);
  if (!found.keyLine) return std::nullopt;
  return std::string(Unquoted(Entry(lines[*found.keyLine]).second));
}

std::vector<std::string> ProfileKeys(std::string_view text, std::string_view section) {
  std::vector<std::string_view> lines = SplitLines(text);
  std::vector<std::string> keys;
  Located found = Locate(lines, section, {});
  if (!found.sectionLine) return keys;
  for (std::size_t i = *found.sectionLine + 1; i < found.sectionEnd; ++i) {
    std::string_view key = Entry(lines[i]).first;
    if (!key.empty()) keys.emplace_back(key);
  }
  return keys;
}

std::string UpdatedProfileFile(std::string_view fileBytes, std::string_view section,
                               std::string_view key, std::optional<std::string_view> value) {
  if (!IsUtf16File(fileBytes)) {
    std::vector<std::string_view> lines = SplitLines(fileBytes);
    return Rewritten(lines, PlanEdit(lines, section, key, value),
                     [](const std::string& line) { return line; });
  }
  // Lines are found through their GBK form and kept in their own: a character GBK lacks stays.
  std::u16string text = Utf16Text(fileBytes);
  std::vector<std::u16string_view> lines = SplitLines<char16_t>(text);
  std::vector<std::string> gbk = GbkLines(lines);
  LineEdit edit =
      PlanEdit(std::vector<std::string_view>(gbk.begin(), gbk.end()), section, key, value);
  return Utf16Bytes(
      Rewritten(lines, edit, [](const std::string& line) { return Utf16FromGbk(line); }));
}
