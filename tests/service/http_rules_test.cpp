// Requests sent byte for byte over TLS to the real service, for what a client library would
// never send: HTTP/1.1's message rules, absolute-form targets, several X-Forwarded-For lines.
#include <gtest/gtest.h>

#include "tests/service/https_client.h"
#include "tests/service/service_process.h"

namespace service_test {
namespace {

struct RawReply {
  int replies = 0;  // how many status lines came back
  int status = 0;   // the first one's
  std::string body;
};

// Sends `request` on a new connection and reads until the service closes it.
RawReply Exchange(int port, const std::string& request) {
  TlsConnection connection;
  RawReply reply;
  if (!connection.Open(port) || !connection.Send(request)) return reply;
  const std::string received = connection.ReadToEnd();
  for (size_t at = received.find("HTTP/1."); at != std::string::npos;
       at = received.find("HTTP/1.", at + 1)) {
    ++reply.replies;
  }
  if (received.size() > 12) reply.status = std::atoi(received.c_str() + 9);
  const size_t head = received.find("\r\n\r\n");
  if (head != std::string::npos) {
    reply.body = received.substr(head + 4, received.find("HTTP/1.", head) - head - 4);
  }
  return reply;
}

class ServiceHttpTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string db_ = dir_.path() + "/steps.db";
};

TEST_F(ServiceHttpTest, MessagesThatBreakHttp11RulesAreRefusedAndEndTheConnection) {
  RunningService service(db_);
  const std::string badRequest = R"({"code":4000,"msg":"请求格式有误"})";
  const std::string notImplemented = R"({"code":5010,"msg":"不支持请求所用的传输编码"})";
  const std::string healthy = R"({"code":0,"msg":"服务运行正常"})";
  // A request the service must not read as a second one when the first one's end is unknown.
  const std::string smuggled = "GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n";
  struct Case {
    std::string request;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"GET /healthz HTTP/1.1\r\n\r\n", 400, badRequest},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, badRequest},
      {"GET /healthz HTTP/1.0\r\nHost: a\r\nHost: a\r\n\r\n", 400, badRequest},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: gzip\r\n\r\n" + smuggled, 501,
       notImplemented},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" +
           smuggled,
       501, notImplemented},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: identity\r\n"
       "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" +
           smuggled,
       501, notImplemented},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked, chunked\r\n\r\n" + smuggled,
       400, badRequest},
      {"GET /healthz HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400,
       badRequest},
      // What the rules allow.
      {"GET /healthz HTTP/1.0\r\n\r\n", 200, healthy},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: Chunked\r\n"
       "Connection: close\r\n\r\n0\r\n\r\n",
       200, healthy},
  };
  for (const Case& test : cases) {
    const RawReply reply = Exchange(service.port(), test.request);
    EXPECT_EQ(reply.replies, 1) << test.request;
    EXPECT_EQ(reply.status, test.status) << test.request;
    EXPECT_EQ(reply.body, test.body) << test.request;
  }
  EXPECT_NE(service.Log().find("GET /healthz account=- outcome=not-implemented status=501"),
            std::string::npos)
      << service.Log();
}

TEST_F(ServiceHttpTest, AnAbsoluteFormTargetIsRoutedByItsPathAndItsUserInfoNeverLogged) {
  AddAccount(db_, "li", "secret");
  RunningService service(db_);
  const std::string authority = "alice:Ui-5e0c-pw@127.0.0.1:" + std::to_string(service.port());
  const std::string query = "?user=li&password=secret&step=4321";
  struct Case {
    std::string method;
    std::string target;
    int status;
  };
  const Case cases[] = {
      {"GET", "https://" + authority + "/api/mi" + query, 200},
      {"HEAD", "HTTP://" + authority + "/healthz", 200},
      {"GET", "https://" + authority, 200},  // the path "/": the sign-in page
      {"GET", "https://" + authority + "?x=1", 200},
      {"GET", "ftp://" + authority + "/api/mi" + query, 404},  // not a scheme served here
      {"GET", authority, 404},                                 // authority form
      // A '/' in the password (not allowed there) does not let part of it into the path.
      {"GET", "https://alice:Ui-5e0c/pw@localhost/api/mi?user=li&password=x&step=1", 401},
  };
  for (const Case& test : cases) {
    const RawReply reply = Exchange(service.port(), test.method + " " + test.target +
                                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                        "Connection: close\r\n\r\n");
    EXPECT_EQ(reply.status, test.status) << test.target;
  }
  EXPECT_EQ(LatestSteps(db_, "li"), 4321);

  const std::string log = service.Log();
  EXPECT_NE(log.find("GET /api/mi account=\"li\" outcome=accepted status=200"), std::string::npos)
      << log;
  EXPECT_NE(log.find("HEAD /healthz account=- outcome=healthy status=200"), std::string::npos)
      << log;
  EXPECT_NE(log.find("GET / account=- "), std::string::npos) << log;
  for (const char* secret : {"alice", "Ui-5e0c", "secret", "x=1"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  }

  // The target's authority, not the Host header, is the origin the pages compare a request's
  // Origin with.
  const std::string origin = "https://127.0.0.1:" + std::to_string(service.port());
  const auto signIn = [&](const std::string& target, const std::string& host) {
    const std::string body = R"({"user":"li","password":"secret"})";
    return Exchange(service.port(),
                    "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin +
                        "\r\nContent-Type: application/json\r\n"
                        "Content-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body)
        .status;
  };
  EXPECT_EQ(signIn("https://" + authority + "/api/session", "elsewhere.example"), 200);
  EXPECT_EQ(signIn("/api/session", "elsewhere.example"), 403);
  EXPECT_EQ(signIn("/api/session", "127.0.0.1:" + std::to_string(service.port())), 200);
}

TEST_F(ServiceHttpTest, TheClientIsTheLastAddressOfAllForwardedForLines) {
  AddAccount(db_, "li", "secret");
  // The test itself is the trusted proxy in front of the service.
  RunningService service(db_, {"--trusted-proxy", "127.0.0.1"});
  const auto submit = [&](const std::string& password, const std::string& forwardedFor) {
    return Exchange(service.port(), "GET " + SubmissionTarget("li", password, "100") +
                                        " HTTP/1.1\r\nHost: a\r\n" + forwardedFor +
                                        "Connection: close\r\n\r\n")
        .status;
  };
  // One client behind a proxy of its own that adds a different line each time; the proxy in
  // front of the service adds the address it saw as a line of its own, last.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    EXPECT_EQ(submit("guess", "X-Forwarded-For: 10.0.0." + std::to_string(attempt) +
                                  "\r\nX-Forwarded-For: 203.0.113.9\r\n"),
              401)
        << attempt;
  }
  EXPECT_EQ(submit("secret", "X-Forwarded-For: 10.0.0.99\r\nX-Forwarded-For: 203.0.113.9\r\n"),
            429);
  EXPECT_EQ(submit("secret", "X-Forwarded-For: 203.0.113.9, \r\n"), 429);
  // The addresses its own proxy named were never the client.
  EXPECT_EQ(submit("secret", "X-Forwarded-For: 10.0.0.1\r\n"), 200);
}

}  // namespace
}  // namespace service_test
