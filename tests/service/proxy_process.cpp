/*
 * Starts HAProxy on a copy of the shipped configuration, rewritten to the test's ports,
 * certificate files and stderr logging, and stops it when the object goes. The constructor writes
 * the edited configuration and a combined certificate-and-key file into the test directory, then
 * spawns haproxy with its output appended to a log file that Log reads back. WaitUntilUp polls
 * /healthz through the proxy before a test sends traffic.
 */
#include "tests/service/proxy_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/service/https_client.h"
#include "tests/service/service_process.h"

extern char** environ;

namespace service_test {
namespace {

// Replaces every `from`; there must be one at least.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  // A missing pattern fails the test and returns without replacing anything, so the shipped file
  // and these patterns must stay in step.
  ASSERT_NE(text.find(from), std::string::npos) << from;
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // not matched again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

Proxy::Proxy(const std::string& dir, int port, int instance1, int instance2)
    : port_(port), log_(dir + "/haproxy.log") {
  std::string config = FileText(DEPLOY_DIR "/haproxy.cfg");
  Replace(config, "log /dev/log local0", "log stderr local0");
  Replace(config, "127.0.0.1:8443", "127.0.0.1:" + std::to_string(port));
  Replace(config, "127.0.0.1:8444", "127.0.0.1:" + std::to_string(instance1));
  Replace(config, "127.0.0.1:8445", "127.0.0.1:" + std::to_string(instance2));
  Replace(config, "/etc/step-service/proxy.pem", dir + "/proxy.pem");
  Replace(config, "/etc/step-service/ca.pem", TestCaFile());
  // Switching to the haproxy user needs root, so an unprivileged run drops those directives.
  if (geteuid() != 0) {
    Replace(config, "user haproxy", "");
    Replace(config, "group haproxy", "");
  }
  std::ofstream(dir + "/haproxy.cfg") << config;
  // The certificate followed by its key, in the one file the configuration names.
  std::ofstream(dir + "/proxy.pem")
      << FileText(TestTlsDir() + "/server.pem") << FileText(TestTlsDir() + "/server.key");

  const std::string configFile = dir + "/haproxy.cfg";
  // -db keeps haproxy in the foreground, so pid_ is the process to signal and reap.
  const char* argv[] = {"haproxy", "-db", "-f", configFile.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Stderr, where `log stderr` now writes, shares stdout's log file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (posix_spawnp(&pid_, "haproxy", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    // started() then reports false and the destructor does nothing.
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Proxy::~Proxy() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string Proxy::Log() const { return FileText(log_); }

bool Proxy::WaitUntilUp() {
  const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (HttpsClient(port_).Get("/healthz").status != 200 &&
         std::chrono::steady_clock::now() < ready) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The loop also ends at the deadline, so this last check decides the result.
  if (HttpsClient(port_).Get("/healthz").status != 200) return false;
  // Both instances have passed their first health check by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  return true;
}

}  // namespace service_test
