// Runs a helper program (systemctl) to its end, silently and within a deadline.
#pragma once

#include <string>
#include <vector>

// Runs command (found on PATH) with standard input, output and error on /dev/null and waits at
// most timeoutSeconds. Its exit status; -1 when it could not be started, was killed or ran over
// the deadline (it is then killed).
int RunProgram(const std::vector<std::string>& command, int timeoutSeconds);
