// The step service on a port a test names (the one the program is built to call), for tests in a
// PrivateLoopback, where that port is the test's own; ready() once it accepts connections.
#pragma once

#include <sys/types.h>

#include <string>

class StepServiceOnPort {
 public:
  // program: the step-service binary; tlsDir: its server.pem and server.key.
  StepServiceOnPort(const std::string& program, int port, const std::string& database,
                    const std::string& tlsDir);
  ~StepServiceOnPort();
  StepServiceOnPort(const StepServiceOnPort&) = delete;
  StepServiceOnPort& operator=(const StepServiceOnPort&) = delete;

  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};
