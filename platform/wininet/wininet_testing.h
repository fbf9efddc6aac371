// For tests only: what every secure request made from then on in this process trusts besides the
// system's authorities and the build-time one. Nothing the user sets reaches this; only test
// programs include it.
#pragma once

#include <string>
#include <vector>

struct WininetTestSettings {
  std::vector<std::string> authorityFiles = {};  // PEM files of more authorities to trust
};

// Replaces the settings made before; {} restores the built-in trust.
void SetWininetTestSettings(const WininetTestSettings& settings);
