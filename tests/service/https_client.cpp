/*
 * Gives tests two ways to speak TLS to the service. HttpsClient sends whole requests through one
 * kept-alive httplib client and turns each result into an HttpReply. TlsConnection drives OpenSSL
 * directly over a socket from ConnectTcp, so a test can send bytes in pieces and probe the
 * connection without waiting. Both verify the server certificate against the file from TestCaFile
 * unless another CA file is given. PercentEncode and SubmissionTarget build targets that Send
 * passes on exactly as given, because URL encoding is off in the client.
 */
#include "tests/service/https_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/service/service_process.h"

namespace service_test {

HttpsClient::HttpsClient(int port, const std::string& sourceAddress)
    : client_(std::make_unique<httplib::SSLClient>("127.0.0.1", port)) {
  // Tests kill the service under load; writing to its dead connection must fail, not kill us.
  signal(SIGPIPE, SIG_IGN);
  // A certificate the test authority did not sign fails the handshake, and Send then returns an
  // unanswered reply.
  client_->set_ca_cert_path(TestCaFile().c_str());
  client_->enable_server_certificate_verification(true);
  client_->set_url_encode(false);
  client_->set_keep_alive(true);
  client_->set_connection_timeout(10);
  client_->set_read_timeout(30);
  if (!sourceAddress.empty()) {
    // Runs on each new socket before it connects; the port stays zero from value-initialisation,
    // so the kernel picks the port and only the source IP is fixed.
    client_->set_socket_options([sourceAddress](int fd) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, sourceAddress.c_str(), &local.sin_addr);
      // A failed bind leaves the default source; the test then sees the wrong address.
      bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    });
  }
}

HttpsClient::~HttpsClient() = default;

// Scans the headers in their stored order. Lengths are compared first, so std::equal never reads
// past the end of name.
std::string HttpReply::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return value;
    }
  }
  return {};
}

HttpReply HttpsClient::Send(const std::string& method, const std::string& target) {
  return Send(HttpRequest{method, target, {}, {}});
}

HttpReply HttpsClient::Send(const HttpRequest& sent) {
  HttpReply reply;
  httplib::Request request;
  request.method = sent.method;
  request.path = sent.target;
  for (const auto& [name, value] : sent.headers) request.set_header(name, value);
  request.body = sent.body;
  const httplib::Result result = client_->send(request);
  // No result means no HTTP exchange took place (a connect, TLS or read failure, or a time-out),
  // so answered stays false and status stays 0.
  if (!result) return reply;
  reply.answered = true;
  reply.status = result->status;
  reply.body = result->body;
  reply.retryAfter = result->get_header_value("Retry-After");
  // Copies httplib's header map into the vector in the map's own order, so Header returns the
  // first value stored under a name.
  reply.headers.assign(result->headers.begin(), result->headers.end());
  return reply;
}

HttpReply HttpsClient::GetWhenTaken(const std::string& target) {
  for (;;) {
    HttpReply reply = Get(target);
    // Any other status, or a 503 without Retry-After, ends the loop; it repeats for as long as the
    // service sheds with a Retry-After.
    if (reply.status != 503 || reply.retryAfter.empty()) return reply;
    // Retry-After is read as whole seconds: "5" sleeps five seconds before the next GET.
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(reply.retryAfter)));
  }
}

TlsConnection::TlsConnection() : caFile_(TestCaFile()) {}

TlsConnection::~TlsConnection() {
  // The OpenSSL free functions accept null, so a connection that was never opened, or only partly
  // opened, is torn down the same way.
  SSL_free(ssl_);
  SSL_CTX_free(context_);
  if (fd_ >= 0) close(fd_);
}

bool TlsConnection::Open(int port, const std::string& address, const std::string& name) {
  signal(SIGPIPE, SIG_IGN);
  context_ = SSL_CTX_new(TLS_client_method());
  if (!context_ || SSL_CTX_load_verify_locations(context_, caFile_.c_str(), nullptr) != 1) {
    return false;
  }
  // With SSL_VERIFY_PEER and no callback, SSL_connect fails when the chain does not lead to the
  // loaded CA file.
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  fd_ = ConnectTcp(port, address);
  ssl_ = SSL_new(context_);
  // A failed connect leaves fd_ at -1 and returns here; the destructor still frees context_ and
  // ssl_.
  if (fd_ < 0 || !ssl_ || SSL_set_fd(ssl_, fd_) != 1) return false;
  const std::string& expected = name.empty() ? address : name;
  // An address is checked against the certificate's IP names, anything else as a host name.
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), expected.c_str()) != 1 &&
      X509_VERIFY_PARAM_set1_host(SSL_get0_param(ssl_), expected.c_str(), 0) != 1) {
    return false;
  }
  return SSL_connect(ssl_) == 1;
}

bool TlsConnection::Send(std::string_view bytes) {
  // True only when one SSL_write took the whole buffer; a short or failed write gives false.
  return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) ==
         static_cast<int>(bytes.size());
}

std::string TlsConnection::ReadToEnd() {
  std::string received;
  char buffer[4096];
  int got;
  while ((got = SSL_read(ssl_, buffer, sizeof buffer)) > 0) received.append(buffer, got);
  return received;
}

bool TlsConnection::ServerClosedOrSpoke() {
  // A read that must not wait; it also takes in what TLS itself sent (session tickets).
  const int flags = fcntl(fd_, F_GETFL);
  // Non-blocking for this one read only. The old flags are restored afterwards, so Send and
  // ReadToEnd still block.
  fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  char byte;
  const int got = SSL_read(ssl_, &byte, 1);
  // WANT_READ means nothing has arrived and there is no close yet. A byte, a close_notify or a
  // reset all count as the server having acted.
  const bool waiting = got <= 0 && SSL_get_error(ssl_, got) == SSL_ERROR_WANT_READ;
  fcntl(fd_, F_SETFL, flags);
  // Drops any error this probe queued, so it does not surface in a later OpenSSL call on this
  // thread.
  ERR_clear_error();
  return !waiting;
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only letters, digits and - _ . ~ pass through. For example, "a b/é" becomes
    // "a%20b%2F%C3%A9".
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      // High nibble first, then low: byte 0x2F gives '2' and then 'F'.
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

std::string SubmissionTarget(std::string_view user, std::string_view password,
                             std::string_view step) {
  return "/api/mi?user=" + PercentEncode(user) + "&password=" + PercentEncode(password) +
         "&step=" + PercentEncode(step);
}

int ConnectTcp(int port, const std::string& address) {
  sockaddr_storage peer{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
  // The family is chosen by whichever inet_pton accepts the text, so a host name is refused with
  // -1 rather than resolved.
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    length = sizeof *v6;
  } else {
    return -1;
  }
  const int fd = socket(peer.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The socket is closed on failure, so the caller owns a descriptor only when the result is not
  // -1.
  if (connect(fd, reinterpret_cast<sockaddr*>(&peer), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace service_test
