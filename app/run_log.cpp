#include "app/run_log.h"

#include "app/data_directory.h"
#include "app/outside_text.h"
#include "app/settings_file.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"

#include <string>

namespace {

// At most kRunLogLineBytes, cut where a character starts, line breaks as spaces and other control
// characters escaped.
Text OneLogLine(const Text& line) {
  Text flat;
  for (char c : line) flat += (c == '\r' || c == '\n') ? ' ' : c;
  flat = WithControlsEscaped(flat);
  Text cut;
  for (std::size_t i = 0; i < flat.size();) {
    std::size_t width = static_cast<unsigned char>(flat[i]) >= 0x80 ? 2 : 1;
    if (cut.size() + width > static_cast<std::size_t>(kRunLogLineBytes)) break;
    cut += flat.substr(i, width);
    i += width;
  }
  return cut;
}

// What the conversion reports for bytes that are no UTF-8.
constexpr char32_t kNoUtf8 = 0xFFFD;

// The log is the program's own file, kept as UTF-8; a log written in GBK by an earlier version,
// which is no UTF-8, is read as it stands.
Text LogText(const std::string& bytes) {
  char32_t lacking;
  Text text = GbkFromUtf8(bytes, &lacking);
  return lacking == kNoUtf8 ? bytes : text;
}

}  // namespace

Text RunLogPath() { return DataDirectory + "\\run.log"; }

bool AppendRunLog(const Text& path, const Text& line) {
  // Without a drive the documents folder is unknown: no guessing where the log would land.
  if (!EnsureDirectoryPath(path)) return false;
  std::string content;
  // A missing log starts empty; one that is there but cannot be read is left as it is.
  if (!ReadWholeFileA(path.c_str(), &content) && PathExists(path)) return false;
  TextArray lines;
  for (const Text& kept : SplitText(LogText(content), "\n")) {
    Text bare = TextRight(kept, 1) == "\r" ? TextLeft(kept, TextLength(kept) - 1) : kept;
    if (!bare.empty()) lines.push_back(bare);
  }
  lines.push_back(OneLogLine(line));
  std::size_t first = lines.size() > kRunLogLines ? lines.size() - kRunLogLines : 0;
  Text updated;
  for (std::size_t i = first; i < lines.size(); ++i) updated += lines[i] + "\r\n";
  return ReplaceWholeFileA(path.c_str(), Utf8FromGbk(updated));
}
