// What a command-line action gives back: its exit status and the texts for standard output and
// standard error (GBK, each line ending in "\n"). The caller prints them.
#pragma once

#include "text/text.h"

struct CommandResult {
  int status = 0;
  Text output;
  Text errors;
};
