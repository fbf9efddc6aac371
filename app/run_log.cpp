#include "app/run_log.h"

#include "app/data_directory.h"
#include "app/settings_file.h"
#include "platform/files/files.h"

#include <string>

namespace {

// At most kRunLogLineBytes, cut where a character starts, without line breaks.
Text OneLogLine(const Text& line) {
  Text flat;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t width = static_cast<unsigned char>(line[i]) >= 0x80 ? 2 : 1;
    if (flat.size() + width > static_cast<std::size_t>(kRunLogLineBytes)) break;
    for (std::size_t k = 0; k < width && i < line.size(); ++k, ++i) {
      flat += (line[i] == '\r' || line[i] == '\n') ? ' ' : line[i];
    }
  }
  return flat;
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
  for (const Text& kept : SplitText(content, "\n")) {
    Text bare = TextRight(kept, 1) == "\r" ? TextLeft(kept, TextLength(kept) - 1) : kept;
    if (!bare.empty()) lines.push_back(bare);
  }
  lines.push_back(OneLogLine(line));
  std::size_t first = lines.size() > kRunLogLines ? lines.size() - kRunLogLines : 0;
  Text updated;
  for (std::size_t i = first; i < lines.size(); ++i) updated += lines[i] + "\r\n";
  return ReplaceWholeFileA(path.c_str(), updated);
}
