// What `update-steps --help` and `update-steps --version` print.
#pragma once

#include "text/text.h"

// The usage of every option, GBK, lines ending in "\n".
Text HelpText();

// "update-steps " and the build's version (the project's version in CMake), ending in "\n".
Text VersionText();
