// The folder that holds the settings file: the one value that outlives an event handler.
#pragma once

#include "text/text.h"

// Empty at start; set once by main() (SetDataDirectory in settings_file.h) before anything reads
// it; released at program end.
extern Text DataDirectory;

// The exit hook: releases DataDirectory if it holds anything.
void ReleaseDataDirectory();
