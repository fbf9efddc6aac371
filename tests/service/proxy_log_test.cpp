// The shipped proxy configuration's log: HAProxy running deploy/haproxy.cfg in front of the real
// service, real submissions through it, and what HAProxy logged. The configuration runs as
// shipped but for what Proxy must move: addresses, ports, certificate paths and the log
// target (stderr instead of syslog).
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/service/https_client.h"
#include "tests/service/proxy_process.h"
#include "tests/service/service_process.h"

namespace service_test {
namespace {

// "STATUS PATH" of each request line in the log, one a line, in the order logged.
std::string RequestsLogged(const std::string& log, const std::regex& line) {
  std::string seen;
  for (auto match = std::sregex_iterator(log.begin(), log.end(), line);
       match != std::sregex_iterator(); ++match) {
    seen += (*match)[1].str() + " " + (*match)[2].str() + "\n";
  }
  return seen;
}

// Waits until `proxy` logged `requests` in a row (it writes each line as its reply goes, so the
// last may come a little after the client read it); the log as it stands then.
std::string WaitForRequests(const Proxy& proxy, const std::regex& line,
                            const std::string& requests) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::string log = proxy.Log();
    if (RequestsLogged(log, line).find(requests) != std::string::npos ||
        std::chrono::steady_clock::now() > deadline) {
      return log;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(ProxyLogTest, TheShippedProxyLogsRequestsWithoutQueryOrPassword) {
  TempDir dir;
  const std::string db = dir.path() + "/steps.db";
  const std::string password = "Proxy-Pw-9c1e";
  const std::string guess = "Guess-Pw-4d2a";
  ASSERT_EQ(RunStepService({"account", "add", "li", "--db", db}, password + "\n").exitCode, 0);
  RunningService service(db, {"--trusted-proxy", "127.0.0.1"});
  // Both instances of the configuration are this one service.
  const int port = FreePort();
  Proxy proxy(dir.path(), port, service.port(), service.port());
  ASSERT_TRUE(proxy.started());
  ASSERT_TRUE(proxy.WaitUntilUp()) << proxy.Log();

  HttpsClient client(port);
  EXPECT_EQ(client.Get(SubmissionTarget("li", password, "1234")).status, 200);
  EXPECT_EQ(client.Get(SubmissionTarget("li", guess, "1234")).status, 401);
  EXPECT_EQ(client.Get("/elsewhere?password=" + guess).status, 404);
  // An absolute-form target carrying a user name and password of its own.
  TlsConnection connection;
  ASSERT_TRUE(connection.Open(port));
  ASSERT_TRUE(connection.Send("GET https://alice:" + guess +
                              "@127.0.0.1/api/mi?user=li&password=" + password +
                              "&step=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Connection: close\r\n\r\n"));
  EXPECT_EQ(connection.ReadToEnd().rfind("HTTP/1.1 200 ", 0), 0u);

  // Client address and port, timings, status, then method, path and version.
  const std::regex requestLine(
      R"re(127\.0\.0\.1:\d+ \[[^\]]+\] steps~ instances/instance[12] [-\d/]+ (\d{3}) .* )re"
      R"re("GET" "(/[a-z/]*)" "HTTP/1\.1")re");
  const std::string submissions = "200 /api/mi\n401 /api/mi\n404 /elsewhere\n200 /api/mi\n";
  const std::string log = WaitForRequests(proxy, requestLine, submissions);
  const std::string seen = RequestsLogged(log, requestLine);
  EXPECT_NE(seen.find("200 /healthz\n"), std::string::npos) << log;
  EXPECT_NE(seen.find(submissions), std::string::npos) << log;
  for (const std::string& secret : {password, guess, std::string("alice"), std::string("?")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  }
}

}  // namespace
}  // namespace service_test
