// A D-Bus session bus of the test's own (dbus-daemon on a socket in a temporary folder), so that
// nothing reaches the user's desktop session.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateSessionBus {
 public:
  // Starts the daemon and waits for its socket; address() is empty when it could not start.
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

 private:
  std::string folder_;
  std::string address_;
  pid_t daemon_ = -1;
};
