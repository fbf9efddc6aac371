#pragma once

#include <functional>
#include <memory>
#include <string>

namespace step_service {

// Serves GET /metrics (Prometheus' text exposition format) on a listener of its own, in plain
// HTTP, on a thread of its own: a slow scraper, or a store slow to count, never holds up the
// service's own connections. Any other request is answered 404.
class MetricsServer {
 public:
  // Makes the page's text; called on the server's thread, once a scrape.
  using Render = std::function<std::string()>;

  MetricsServer();
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Listens on host:port (0: a free port) and starts serving; false when it cannot listen.
  bool Start(const std::string& host, int port, Render render);
  // The port listened on, once started.
  int port() const;
  // Closes the listener and every connection, and joins the thread; also done on destruction.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace step_service
