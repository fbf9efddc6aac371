// The run log: one line per scheduled run in run.log beside the settings, the newest last.
#pragma once

#include "text/text.h"

// The log keeps this many lines, each at most this many GBK bytes long; older lines go as new
// ones come.
inline constexpr int kRunLogLines = 100;
inline constexpr int kRunLogLineBytes = 1000;

// DataDirectory + "\run.log".
Text RunLogPath();

// Adds line (GBK) to the end of the log at path (its line breaks become spaces, other control
// characters \xHH, a longer line is cut where a character starts) and drops the oldest lines
// beyond kRunLogLines. The file is UTF-8 text, the program's own, and replaced as a whole like
// the settings file (a new one for its owner alone); its folder is made when missing. False when
// it could not be written, or when path has no drive (the documents folder was not found).
bool AppendRunLog(const Text& path, const Text& line);
