#pragma once

#include <sys/types.h>

#include <string>

namespace service_test {

// HAProxy running deploy/haproxy.cfg in `dir`, its addresses and files moved to the test's own:
// TLS on 127.0.0.1:`port` in front of the instances on `instance1` and `instance2`. Stopped with
// the object.
class Proxy {
 public:
  Proxy(const std::string& dir, int port, int instance1, int instance2);
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits until the proxy answers /healthz and both instances passed a health check; false
  // when that took over ten seconds.
  bool WaitUntilUp();
  std::string Log() const;

 private:
  int port_;
  std::string log_;
  pid_t pid_ = -1;
};

}  // namespace service_test
