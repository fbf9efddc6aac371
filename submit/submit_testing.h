// For tests only: aims the submission flow at a test's own server and shortens its deadline. No
// user setting reaches this.
#pragma once

#include <cstdint>

#include "text/text.h"

struct SubmitTestSettings {
  Text host = {};                // host[:port] instead of the built-in host; empty: built-in
  std::uint32_t deadlineMs = 0;  // the deadline of one submission; 0: the built-in minute
};

// Replaces the settings made before; {} restores the built-in ones.
void SetSubmitTestSettings(const SubmitTestSettings& settings);
