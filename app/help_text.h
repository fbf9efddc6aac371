// What `update-steps --help` prints.
#pragma once

#include "text/text.h"

// The usage of every option, GBK, lines ending in "\n".
Text HelpText();
