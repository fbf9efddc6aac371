/*
 * Runs a small HTTP server on its own io_context and thread. Accept spawns one coroutine per
 * connection, and Serve answers that connection's requests one at a time until an error, a
 * deadline, or a request that does not keep the connection alive. The render callback lives in
 * State, which Accept and every Serve refer to, so State must outlive the context's run.
 */
#include "service/metrics_server.h"

// Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <thread>

namespace step_service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

// A scraper gets this long for each request, and for a kept-alive connection's next one.
constexpr auto kRequestTimeout = std::chrono::seconds(10);

asio::awaitable<void> Serve(tcp::socket socket, const MetricsServer::Render& render) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer(8192);
  beast::error_code error;
  auto onError = asio::redirect_error(asio::use_awaitable, error);
  for (;;) {
    // Reset each round, so the deadline covers waiting for the next request, reading it and
    // writing the reply.
    stream.expires_after(kRequestTimeout);
    // An empty_body parser with an 8 KiB header limit: oversized headers, or a request that
    // carries a body, end the read with an error, which closes the connection.
    http::request_parser<http::empty_body> parser;
    parser.header_limit(8192);
    co_await http::async_read(stream, buffer, parser, onError);
    if (error) break;
    const auto& request = parser.get();
    const bool found = request.target() == "/metrics" && (request.method() == http::verb::get ||
                                                          request.method() == http::verb::head);
    http::response<http::string_body> response(found ? http::status::ok : http::status::not_found,
                                               request.version());
    response.set(http::field::content_type,
                 found ? "text/plain; version=0.0.4; charset=utf-8" : "text/plain; charset=utf-8");
    response.body() = found ? render() : "not found\n";
    // Sizes Content-Length from the rendered body before HEAD clears it, so HEAD reports the
    // length GET would send.
    response.prepare_payload();
    if (request.method() == http::verb::head) response.body().clear();
    response.keep_alive(request.keep_alive());
    co_await http::async_write(stream, response, onError);
    if (error || !response.keep_alive()) break;
  }
  // Shutdown errors are ignored; the socket closes when the stream goes out of scope.
  stream.socket().shutdown(tcp::socket::shutdown_both, error);
}

asio::awaitable<void> Accept(tcp::acceptor& acceptor, const MetricsServer::Render& render) {
  beast::error_code error;
  auto onError = asio::redirect_error(asio::use_awaitable, error);
  while (acceptor.is_open()) {
    tcp::socket socket = co_await acceptor.async_accept(onError);
    if (error) continue;  // closed (the loop ends), or out of descriptors for a moment
    asio::co_spawn(acceptor.get_executor(), Serve(std::move(socket), render), asio::detached);
  }
}

}  // namespace

struct MetricsServer::State {
  // Concurrency hint of one, matching the single thread that runs it; io is declared before
  // acceptor, which is built on it.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  Render render;
  std::thread thread;
};

MetricsServer::MetricsServer() : state_(std::make_unique<State>()) {}

MetricsServer::~MetricsServer() { Stop(); }

bool MetricsServer::Start(const std::string& host, int port, Render render) {
  beast::error_code error;
  const auto address = asio::ip::make_address(host, error);
  if (error) return false;
  // Port 0 lets the system choose; port() then reads the chosen port from the bound acceptor.
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return false;
  // Stored in State before spawning, since Accept keeps a reference to this member.
  state_->render = std::move(render);
  asio::co_spawn(state_->io, Accept(acceptor, state_->render), asio::detached);
  state_->thread = std::thread([this] { state_->io.run(); });
  return true;
}

int MetricsServer::port() const {
  beast::error_code error;
  const auto endpoint = state_->acceptor.local_endpoint(error);
  return error ? 0 : endpoint.port();
}

void MetricsServer::Stop() {
  // The thread is not joinable before a successful Start or after an earlier Stop, so the body
  // runs once and the destructor may call Stop freely.
  if (!state_->thread.joinable()) return;
  state_->io.stop();
  state_->thread.join();
}

}  // namespace step_service
