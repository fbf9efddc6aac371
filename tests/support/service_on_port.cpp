#include "tests/support/service_on_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

StepServiceOnPort::StepServiceOnPort(const std::string& program, int port,
                                     const std::string& database, const std::string& tlsDir) {
  const std::string listen = "127.0.0.1:" + std::to_string(port);
  const std::string cert = tlsDir + "/server.pem";
  const std::string key = tlsDir + "/server.key";
  pid_ = fork();
  if (pid_ == 0) {
    execl(program.c_str(), program.c_str(), "serve", "--listen", listen.c_str(), "--cert",
          cert.c_str(), "--key", key.c_str(), "--db", database.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The pid_ > 0 condition stops the probing at once when fork failed.
  for (int i = 0; i < 1000 && !ready_ && pid_ > 0; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ready_ = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (!ready_) usleep(10'000);
  }
}

StepServiceOnPort::~StepServiceOnPort() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}
