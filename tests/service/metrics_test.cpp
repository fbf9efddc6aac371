// The service's /metrics: on its own listener only, and scraped by a real Prometheus (Debian's)
// with deploy/'s scrape configuration and alert rules, whose counts agree with the store's.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/https_client.h"
#include "tests/service/load_driver.h"
#include "tests/service/service_process.h"

// Passed to posix_spawn so that Prometheus inherits the test's environment.
extern char** environ;

namespace service_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// The port of "metrics on 127.0.0.1:PORT" in the service's log.
int MetricsPort(RunningService& service) {
  std::smatch match;
  const std::string log = service.Log();
  // Returns 0 when the log has no such line. With port 0 the service picks its own port, so the
  // log is the only place to learn it.
  if (!std::regex_search(log, match, std::regex("metrics on 127\\.0\\.0\\.1:([0-9]+)"))) return 0;
  return std::stoi(match[1]);
}

// Opens the file for one statement and returns the first column of the first row as text. A
// statement that yields no row, such as a plain INSERT, is reported as a test failure, which is
// why the bulk insert below ends in RETURNING.
std::string SqliteValue(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  } else {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // ASSERT_NE in a void helper only returns from Replace. A missing text leaves the config
  // unchanged and marks the test failed, while the constructor carries on.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Prometheus with deploy/prometheus.yml, scraping `target` twice a second, its data in `dir`.
class Prometheus {
 public:
  Prometheus(const std::string& dir, int target) : port_(FreePort()) {
    std::string config = FileText(DEPLOY_DIR "/prometheus.yml");
    // Scraping and evaluating every 500 ms instead of every 15 s lets WaitFor see new counts well
    // within its 20 s window.
    Replace(config, "scrape_interval: 15s", "scrape_interval: 500ms");
    Replace(config, "evaluation_interval: 15s", "evaluation_interval: 500ms");
    Replace(config, "/etc/prometheus/step-service-alerts.yml",
            DEPLOY_DIR "/step-service-alerts.yml");
    // Points the first scrape target at the service's metrics port and drops the second target's
    // line, so Prometheus scrapes only this service.
    Replace(config, "- 127.0.0.1:18444", "- 127.0.0.1:" + std::to_string(target));
    Replace(config, "          - 127.0.0.1:18445\n", "");
    config_ = dir + "/prometheus.yml";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before Prometheus reads it.
    std::ofstream(config_) << config;
    const std::string log = dir + "/prometheus.log";
    const std::string configArgument = "--config.file=" + config_;
    const std::string storage = "--storage.tsdb.path=" + dir + "/tsdb";
    const std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(port_);
    const char* argv[] = {PROMETHEUS,     configArgument.c_str(), storage.c_str(),
                          listen.c_str(), "--log.level=warn",     nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Prometheus's stdout and stderr both append to prometheus.log, which the test prints when the
    // target never comes up.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, PROMETHEUS, &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      // With pid_ at -1 the destructor signals nothing, and Query simply finds nothing listening.
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Prometheus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Reaps the child, so the destructor returns only after Prometheus has exited.
    waitpid(pid_, nullptr, 0);
  }

  const std::string& config() const { return config_; }

  // The value of an instant query's first sample; nothing when there is none.
  std::optional<double> Query(const std::string& query) {
    // A fresh plain-HTTP client for each query, aimed at the Prometheus web port chosen in the
    // constructor.
    httplib::Client client("127.0.0.1", port_);
    const auto reply = client.Get("/api/v1/query", {{"query", query}}, httplib::Headers{});
    std::smatch match;
    if (!reply || reply->status != 200 ||
        !std::regex_search(reply->body, match, std::regex(R"re("value":\[[^,]+,"([^"]+)"\])re"))) {
      return std::nullopt;
  }
  return std::stod(match[1]);
}

// Waits until `query` gives `expected`, and returns what it gave last.
std::optional<double>
WaitFor(const std::string& query, double expected) {
  const auto deadline = steady_clock::now() + seconds(20);
  std::optional<double> value;
  // An optional with no value never equals a double, so an unanswered query keeps the loop
  // waiting. The last value, which may be nothing or a different count, is returned for the EXPECT
  // to print.
  while ((value = Query(query)) != expected && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(100));
  }
  return value;
}

private:
int port_;
pid_t pid_ = -1;
std::string config_;
};

TEST(MetricsTest, MetricsAreServedOnTheirOwnListenerOnly) {
  TempDir dir;
  // Port 0 makes the service choose a free metrics port, which MetricsPort then reads back from
  // the log.
  RunningService service(dir.path() + "/steps.db", {"--metrics-listen", "127.0.0.1:0"});
  const int metricsPort = MetricsPort(service);
  ASSERT_GT(metricsPort, 0) << service.Log();
  EXPECT_EQ(HttpsClient(service.port()).Get("/healthz").status, 200);
  // The HTTPS port answers 404 for /metrics, so the page exists only on the separate listener.
  EXPECT_EQ(HttpsClient(service.port()).Get("/metrics").status, 404);

  httplib::Client client("127.0.0.1", metricsPort);
  const auto page = client.Get("/metrics");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  // Entries that end in a newline must match the whole line, value included. The two without one,
  // open connections and build info, check only the prefix, because their values vary.
  for (const char* line :
       {"step_service_requests_total{route=\"health\",outcome=\"healthy\"} 1\n",
        "step_service_request_duration_seconds_bucket{route=\"health\",le=\"+Inf\"} 1\n",
        "step_service_hash_queue_depth 0\n", "step_service_hash_queue_shed_total 0\n",
        "step_service_connections_open ", "step_service_connections_refused_total 0\n",
        "step_service_store_errors_total{kind=\"timed_out\"} 0\n", "step_service_backoff_locks 0\n",
        "step_service_build_info{version=\""}) {
    EXPECT_NE(page->body.find(line), std::string::npos) << line << "\n" << page->body;
  }
  EXPECT_EQ(client.Get("/")->status, 404);

  // Without the option there is no such listener: the log says nothing of one.
  RunningService plain(dir.path() + "/steps.db");
  EXPECT_EQ(plain.Log().find("metrics on"), std::string::npos);
}

TEST(MetricsTest, PrometheusCountsWhatTheServiceDidUnderLoad) {
  // The shipped alert rules and scrape configuration as promtool sees them.
  EXPECT_EQ(std::system(PROMTOOL " check rules " DEPLOY_DIR "/step-service-alerts.yml"), 0);

  // Many accounts with one password (copies of user0's hash): each submission below is for an
  // account of its own, so each one accepted is one new row.
  constexpr int kAccounts = 5000;
  TempDir dir;
  const std::string db = dir.path() + "/steps.db";
  AddNumberedAccounts(db, 1);
  // The recursive CTE yields i = 1 to 4999, and each row copies user0's salt, hash and scrypt
  // settings. So user1 to user4999 share user0's password, and RETURNING 1 gives SqliteValue the
  // row it expects.
  SqliteValue(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kAccounts - 1) +
                      ") INSERT INTO accounts SELECT 'user' || i, salt, hash, scrypt_n, scrypt_r, "
                      "scrypt_p, created_at FROM n, accounts WHERE name = 'user0' RETURNING 1");
  RunningService service(db, {"--metrics-listen", "127.0.0.1:0"});
  const int metricsPort = MetricsPort(service);
  ASSERT_GT(metricsPort, 0);
  Prometheus prometheus(dir.path(), metricsPort);
  EXPECT_EQ(std::system((PROMTOOL " check config " + prometheus.config() + " > /dev/null").c_str()),
            0);
  // up is 1 once a scrape of the service has succeeded, so the load starts only after Prometheus
  // is reaching it.
  ASSERT_EQ(prometheus.WaitFor("up{job=\"step-service\"}", 1), 1)
      << FileText(dir.path() + "/prometheus.log");

  // 64 clients at once: more password checks than two cores clear in a second, so some are shed.
  std::atomic<int> next{1};
  std::atomic<int> accepted{0};
  std::atomic<int> shed{0};
  std::atomic<int> other{0};
  const auto end = steady_clock::now() + seconds(3);
  std::vector<std::thread> clients;
  for (int c = 0; c < 64; ++c) {
    clients.emplace_back([&] {
      HttpsClient client(service.port());
      // next++ hands each account number to exactly one client, so no account gets two
      // submissions. Clients stop at kAccounts or after three seconds, whichever comes first.
      for (int i = next++; i < kAccounts && steady_clock::now() < end; i = next++) {
        const HttpReply reply =
            client.Get(SubmissionTarget("user" + std::to_string(i), "pw0", std::to_string(i)));
        // Picks the counter by status: 200 counts as accepted, 503 as shed, and anything else,
        // including 0 for no answer, as other.
        ++(reply.status == 200 ? accepted : reply.status == 503 ? shed : other);
        // Shed: back a little later, on another account.
        if (reply.status == 503) std::this_thread::sleep_for(milliseconds(200));
      }
    });
  }
  for (auto& client : clients) client.join();
  std::printf("accepted %d, shed %d\n", accepted.load(), shed.load());
  EXPECT_EQ(other, 0);
  EXPECT_GT(accepted, 0);
  EXPECT_GT(shed, 0);

  // Each accepted submission was for a distinct account, so it added exactly one row; the row
  // count must therefore equal accepted.
  const double rows = std::stod(SqliteValue(db, "SELECT count(*) FROM daily_steps"));
  EXPECT_EQ(rows, accepted);
  EXPECT_EQ(
      prometheus.WaitFor(
          "sum(step_service_requests_total{route=\"submission\",outcome=\"accepted\"})", rows),
      rows);
  EXPECT_EQ(prometheus.WaitFor("sum(step_service_requests_total{outcome=\"busy\"})", shed), shed);
  EXPECT_EQ(prometheus.WaitFor("step_service_hash_queue_shed_total", shed), shed);
  // Each submission, whether accepted or shed, is expected in the duration histogram, so its count
  // is their sum.
  EXPECT_EQ(prometheus.WaitFor("step_service_request_duration_seconds_count{route=\"submission\"}",
                               accepted + shed),
            accepted + shed);
}

}  // namespace
}  // namespace service_test
