// A systemd user manager of the test's own: `systemd --user` in a private mount namespace (where
// /run/systemd/system is made to exist, as systemd asks) with a private runtime folder, so that
// systemctl --user in this process and its children talks to it and to nothing else.
#pragma once

#include <sys/types.h>

#include <string>

class UserServiceManager {
 public:
  // Starts the manager with XDG_RUNTIME_DIR set to a fresh folder (and DBUS_SESSION_BUS_ADDRESS
  // unset) for this process; the unit folder comes from XDG_CONFIG_HOME / HOME as they are now.
  // why() tells what kept it from running, empty when it runs.
  UserServiceManager();
  ~UserServiceManager();
  UserServiceManager(const UserServiceManager&) = delete;
  UserServiceManager& operator=(const UserServiceManager&) = delete;

  const std::string& why() const { return why_; }
  // The manager's runtime folder (its private socket, and the user bus "bus" where the manager
  // runs one).
  const std::string& runtime() const { return runtime_; }

 private:
  std::string runtime_;
  std::string why_;
  pid_t manager_ = -1;
};
