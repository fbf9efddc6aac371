// For tests only: lets the files layer treat a temporary folder as the root of drive Z:.
#pragma once

#include <string>

struct FilesTestSettings {
  // What Z:\ and paths starting with a backslash stand for; the documents folder must lie inside
  // it. Empty: "/".
  std::string root = {};
};

// Replaces the settings made before; {} restores the built-in ones.
void SetFilesTestSettings(const FilesTestSettings& settings);
