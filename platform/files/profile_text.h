// The content of a Windows profile (INI) file: lines of "[section]" and "key=value", read as
// Windows reads them. A file that starts with the UTF-16LE byte order mark (Notepad's "Unicode")
// is UTF-16LE; any other is GBK bytes. A line ends at CR LF, LF or a lone CR. A section header runs
// from its '[' to the last ']' on the line (a '[' line without one is no header). Section and key
// names match without regard to ASCII case (double-byte characters exactly) and with spaces and
// tabs around them ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file's text in GBK, for the lookups below (a UTF-16 character GBK lacks reads as '?').
std::string ProfileText(std::string_view fileBytes);

// The value of key in section of text, trimmed of spaces and tabs, then without one pair of
// matching quotes (" or ') around it; none when the section or key is missing. The first
// matching section and key count.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// The keys of section of text in file order, as written (trimmed); empty when the section is
// missing.
std::vector<std::string> ProfileKeys(std::string_view text, std::string_view section);

// The file after a write, in its own encoding (a UTF-16 file stays UTF-16 with its byte order
// mark, every line it held kept as it was): with key=value (GBK) in section, an existing key's
// line replaced in place, a new key put after the last non-blank line of its section, a new
// section added at the end; or with key's line removed when value is none (unchanged when there
// is none). Every line of the result ends in CR LF.
std::string UpdatedProfileFile(std::string_view fileBytes, std::string_view section,
                               std::string_view key, std::optional<std::string_view> value);
