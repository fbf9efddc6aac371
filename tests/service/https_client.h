#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httplib {
class SSLClient;
}
struct ssl_ctx_st;
struct ssl_st;

namespace service_test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
  bool answered = false;  // false when no HTTP reply came back
  int status = 0;
  std::string body;
  std::string retryAfter;
  HeaderList headers;  // by name

  // The first value of the header `name` (any case), empty when there is none.
  std::string Header(std::string_view name) const;
};

// A request with headers and a body, e.g. a form's POST.
struct HttpRequest {
  std::string method;
  std::string target;
  HeaderList headers;
  std::string body;
};

// An HTTPS client for the service on 127.0.0.1:port that trusts only the test authority and
// verifies the certificate. Keeps its connection open between requests. With `sourceAddress`
// (e.g. "127.0.0.2") its connections come from that loopback address.
class HttpsClient {
 public:
  explicit HttpsClient(int port, const std::string& sourceAddress = {});
  ~HttpsClient();

  // `method` on `target` (path and query) sent exactly as given, so tests control the encoding.
  HttpReply Send(const std::string& method, const std::string& target);
  HttpReply Get(const std::string& target) { return Send("GET", target); }
  HttpReply Send(const HttpRequest& request);
  // GET, repeated after the Retry-After of each 503 (the service sheds load that way) until
  // some other answer comes.
  HttpReply GetWhenTaken(const std::string& target);

 private:
  std::unique_ptr<httplib::SSLClient> client_;
};

// A TLS connection driven byte by byte, for requests sent in pieces. Verifies the service's
// certificate against the test authority like HttpsClient, or against `caFile`.
class TlsConnection {
 public:
  TlsConnection();
  explicit TlsConnection(std::string caFile) : caFile_(std::move(caFile)) {}
  ~TlsConnection();
  // Connects to `address` (IPv4 or IPv6), completes the handshake and checks the certificate
  // names `name` (an address or a host name; by default `address`); false on any failure.
  bool Open(int port, const std::string& address = "127.0.0.1", const std::string& name = {});
  bool Send(std::string_view bytes);
  // Everything the server sends until it closes the connection.
  std::string ReadToEnd();
  // True once the server has closed the connection or sent something; does not wait.
  bool ServerClosedOrSpoke();

 private:
  std::string caFile_;
  ssl_ctx_st* context_ = nullptr;
  ssl_st* ssl_ = nullptr;
  int fd_ = -1;
};

// Every byte outside the unreserved set written as %XX.
std::string PercentEncode(std::string_view text);

// "/api/mi?user=...&password=...&step=..." with each value percent-encoded.
std::string SubmissionTarget(std::string_view user, std::string_view password,
                             std::string_view step);

// A plain TCP connection to `address` (IPv4 or IPv6) and `port`; -1 on failure.
int ConnectTcp(int port, const std::string& address = "127.0.0.1");

}  // namespace service_test
