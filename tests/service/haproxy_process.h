#pragma once

#include <sys/types.h>

#include <string>

namespace service_test {

// A free TCP port on 127.0.0.1 at the time of asking, for programs that cannot take port 0.
int FreePort();

// HAProxy running the shipped deploy/haproxy.cfg in front of two step-service instances (the
// same port twice is allowed). The configuration is run as shipped except for what a test must
// move: the listening and instance addresses and ports, the certificate paths (to the test
// authority and a proxy.pem made from the test certificate), the log target (stderr, kept in
// `dir`/haproxy.log) and, when not run as root, the user and group to switch to.
class RunningProxy {
 public:
  RunningProxy(const std::string& dir, int port, int instance1, int instance2);
  ~RunningProxy();
  RunningProxy(const RunningProxy&) = delete;
  RunningProxy& operator=(const RunningProxy&) = delete;

  bool started() const { return pid_ > 0; }
  // Everything HAProxy wrote so far: its log lines and its own messages.
  std::string Log() const;
  // Waits until the proxy answers /healthz with 200 (its first health checks passed); false
  // when it did not within a few seconds.
  bool WaitUntilServing() const;

 private:
  std::string log_;
  int port_;
  pid_t pid_ = -1;
};

}  // namespace service_test
