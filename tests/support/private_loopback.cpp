/*
 * Keeps a descriptor to the current network namespace, then moves the process into a fresh one and
 * raises lo there through ioctl on a datagram socket. The destructor switches back with setns. Any
 * failure is left in why_ rather than thrown.
 */
#include "tests/support/private_loopback.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool LoopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // The flags are read first, so that adding IFF_UP keeps the others as they were.
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return up;
}

}  // namespace

PrivateLoopback::PrivateLoopback() {
  original_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (original_ < 0 || unshare(CLONE_NEWNET) != 0) {
    why_ = std::string("no network namespace: ") + std::strerror(errno);
    return;
  }
  if (!LoopbackUp()) why_ = "no loopback in the new network namespace";
}

PrivateLoopback::~PrivateLoopback() {
  if (original_ < 0) return;
  setns(original_, CLONE_NEWNET);
  close(original_);
}
