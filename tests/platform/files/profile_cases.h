// Hand-edited settings files and the value Windows reads from each: [用户信息] and one key, as
// the program reads them. Compiled as system code (GBK literals). The Linux reader is held to
// the table in files_test; the Windows leg holds the Windows program and Windows' own call to it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.h"

struct ProfileCase {
  const char* what;      // the case, for the table
  std::string bytes;     // the file
  const char* key;       // read from [用户信息]
  std::string expected;  // what Windows reads ("" also when nothing is found)
  // Where Wine's own call is known to read otherwise than Windows: what Wine reads.
  const char* wineReads = nullptr;
};

// text as Notepad's "Unicode" saves it: UTF-16LE after its byte order mark.
inline std::string Utf16LittleEndianFile(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

inline std::vector<ProfileCase> ProfileCases() {
  const std::string longValue(10300, 'a');
  const std::u8string utf8 = u8"\uFEFF[用户信息]\r\n帐号=alice\r\n";
  return {
      // One matching pair of quotes goes, after trimming.
      {"quoted", "[用户信息]\r\n帐号=\"alice\"\r\n", "帐号", "alice"},
      {"single quotes", "[用户信息]\r\n帐号='alice'\r\n", "帐号", "alice"},
      {"blanks inside quotes", "[用户信息]\r\n帐号= \" alice \" \r\n", "帐号", " alice "},
      {"doubled quotes", "[用户信息]\r\n帐号=\"\"alice\"\"\r\n", "帐号", "\"alice\""},
      {"quote inside", "[用户信息]\r\n帐号=\"a\"b\"\r\n", "帐号", "a\"b"},
      {"quotes that differ", "[用户信息]\r\n帐号=\"alice'\r\n", "帐号", "\"alice'"},
      {"a lone quote", "[用户信息]\r\n帐号=\"\r\n", "帐号", "\""},
      {"empty quotes", "[用户信息]\r\n帐号=\"\"\r\n", "帐号", ""},
      {"quoted password", "[用户信息]\r\n密码=\"p;a=ss\"\r\n", "密码", "p;a=ss"},
      // UTF-16LE with its byte order mark.
      {"UTF-16LE", Utf16LittleEndianFile(u"[用户信息]\r\n帐号=张三\r\n"), "帐号", "张三"},
      {"UTF-16LE quoted, LF", Utf16LittleEndianFile(u"[用户信息]\n帐号=\"alice\"\n"), "帐号",
       "alice"},
      // A lone CR ends a line.
      {"CR line ends", "[用户信息]\r帐号=alice\r", "帐号", "alice"},
      {"CR, LF and CR LF", "[其他]\r帐号=bob\n[用户信息]\r\n\r帐号=alice", "帐号", "alice"},
      // A section name runs up to the last ']'; a '[' line without one is no header.
      {"text after ]", "[用户信息] ; 设置\r\n帐号=alice\r\n", "帐号", "alice"},
      {"a second ] later", "[用户信息] ; 设置 [v2]\r\n帐号=alice\r\n", "帐号", ""},
      {"no ]", "[用户信息\r\n帐号=alice\r\n", "帐号", ""},
      {"no ] inside a section", "[其他]\r\n[用户信息\r\n帐号=bob\r\n[用户信息]\r\n帐号=alice\r\n",
       "帐号", "alice"},
      // What already agreed.
      {"blanks around = and the key", "[用户信息]\r\n \t帐号 \t= \talice \t\r\n", "帐号", "alice"},
      {"first key wins", "[用户信息]\r\n帐号=alice\r\n帐号=bob\r\n", "帐号", "alice"},
      {"first section wins", "[用户信息]\r\n帐号=alice\r\n[用户信息]\r\n帐号=bob\r\n", "帐号",
       "alice"},
      {"only the first section", "[用户信息]\r\n密码=x\r\n[用户信息]\r\n帐号=bob\r\n", "帐号", ""},
      {"comment lines", "; 帐号=bob\r\n[用户信息]\r\n;帐号=bob\r\n#帐号=bob\r\n帐号=alice\r\n",
       "帐号", "alice"},
      {"inline ; kept", "[用户信息]\r\n帐号=alice ; 注释\r\n", "帐号", "alice ; 注释"},
      {"LF line ends", "[用户信息]\n帐号=alice\n", "帐号", "alice"},
      {"no final line end", "[用户信息]\r\n帐号=alice", "帐号", "alice"},
      {"ASCII case", "[用户信息]\r\nAccount=alice\r\n", "ACCOUNT", "alice"},
      {"blank lines, indented header", "\r\n  [用户信息]  \r\n\r\n帐号=alice\r\n", "帐号", "alice"},
      {"blanks inside [ ]", "[ 用户信息\t]\r\n帐号=alice\r\n", "帐号", "alice"},
      {"key without =", "[用户信息]\r\n帐号\r\n", "帐号", ""},
      {"10,239-byte limit", "[用户信息]\r\n帐号=" + longValue + "\r\n", "帐号",
       longValue.substr(0, 10239)},
      // Windows reads a profile file as ANSI unless it is UTF-16: the mark and the UTF-8 name
      // are no "[用户信息]" line. Wine takes the mark for UTF-8.
      {"UTF-8 with BOM", std::string(utf8.begin(), utf8.end()), "帐号", "", "alice"},
  };
}

// A value (GBK) as the tables show it, in UTF-8: in «», control bytes escaped, a long one cut.
inline std::string ShownValue(const std::string& gbk) {
  constexpr std::size_t kShown = 12;
  std::string shown = "\xC2\xAB";  // «, in UTF-8 bytes
  for (char c : Utf8FromGbk(gbk.substr(0, kShown))) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
    shown += static_cast<unsigned char>(c) < 0x20 ? escaped : std::string(1, c);
  }
  shown += "\xC2\xBB";
  if (gbk.size() > kShown) shown += "... (" + std::to_string(gbk.size()) + " bytes)";
  return shown;
}
