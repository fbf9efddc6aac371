// The service on a PostgreSQL primary with a synchronous standby (deploy/postgresql/): the
// primary killed under load and the standby promoted with deploy/'s script, the standby gone, and
// a database server that stops answering.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/https_client.h"
#include "tests/service/load_driver.h"
#include "tests/service/postgres_server.h"
#include "tests/service/proxy_process.h"
#include "tests/service/service_process.h"

namespace service_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

const std::string kSettings = DEPLOY_DIR "/postgresql/replication.conf";
const std::string kPromote = DEPLOY_DIR "/postgresql/promote-standby.sh";
constexpr const char* kStoreUnavailable =
    R"({"code":5031,"msg":"服务暂时无法保存数据，请稍后再试"})";

double Seconds(steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// A primary and its synchronous standby, both on TCP, made as deploy/README.md says: the shared
// settings, the standby copied with pg_basebackup, then the primary told to wait for it.
class ReplicatedStore {
 public:
  ReplicatedStore() : primary_(PostgresOptions{true, kSettings, nullptr}) {
    if (!primary_.running()) return;
    const std::string single = primary_.CreateDatabase();
    database_ = single.substr(single.rfind('/') + 1);
    standby_ = std::make_unique<PostgresServer>(PostgresOptions{true, kSettings, &primary_});
    primary_.Query("ALTER SYSTEM SET synchronous_standby_names = '*'");
    primary_.Query("SELECT pg_reload_conf()");
    WaitUntilSynchronous();
  }

  bool WaitUntilSynchronous() {
    const auto deadline = steady_clock::now() + seconds(20);
    while (steady_clock::now() < deadline) {
      if (primary_.Query("SELECT string_agg(sync_state, ',') FROM pg_stat_replication") == "sync") {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    ADD_FAILURE() << "the standby did not become synchronous";
    return false;
  }

  // The multi-host URI the service is given.
  std::string Uri() const {
    return "postgresql://steps@" + primary_.HostPort() + "," + standby_->HostPort() + "/" +
           database_ + "?target_session_attrs=read-write";
  }
  // The count stored for `account` today on `server`; -1 when none.
  int Stored(PostgresServer& server, const std::string& account) {
    const std::string steps = server.Query(
        "SELECT coalesce(max(steps), -1) FROM daily_steps WHERE account = '" + account + "'",
        database_);
    return steps.empty() ? -1 : std::stoi(steps);
  }

  PostgresServer& primary() { return primary_; }
  PostgresServer& standby() { return *standby_; }

 private:
  PostgresServer primary_;
  std::unique_ptr<PostgresServer> standby_;
  std::string database_;
};

// One answered submission, as a client saw it.
struct Submission {
  int client = 0;
  std::string account;
  int step = 0;
  steady_clock::time_point sent;
  steady_clock::time_point answered;
  int status = 0;
  std::string body;
};

TEST(ReplicationTest, AcknowledgedCountsSurviveTheLossOfThePrimary) {
  constexpr int kClients = 8;
  ReplicatedStore store;
  ASSERT_TRUE(store.standby().running());
  // userN (N < 8) before the kill, user(N+8) after it: the counts acknowledged by the lost
  // primary stay apart from those the new one takes.
  AddNumberedAccounts(store.Uri(), 2 * kClients);
  RunningService first(store.Uri(), {"--trusted-proxy", "127.0.0.1"});
  RunningService second(store.Uri(), {"--trusted-proxy", "127.0.0.1"});
  TempDir dir;
  const int port = FreePort();
  Proxy proxy(dir.path(), port, first.port(), second.port());
  ASSERT_TRUE(proxy.started());
  ASSERT_TRUE(proxy.WaitUntilUp()) << proxy.Log();

  std::atomic<bool> killed{false};
  std::atomic<bool> done{false};
  std::atomic<int> accepted{0};
  std::mutex mutex;
  std::vector<Submission> submissions;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      HttpsClient client(port);
      for (int k = 1; !done; ++k) {
        const int n = killed ? i + kClients : i;
        Submission submission{i, "user" + std::to_string(n), k, steady_clock::now()};
        const HttpReply reply = client.Get(
            SubmissionTarget(submission.account, "pw" + std::to_string(n), std::to_string(k)));
        submission.answered = steady_clock::now();
        submission.status = reply.status;
        submission.body = reply.body;
        if (reply.status == 200) ++accepted;
        // A refused client waits a little, as Retry-After asks, but not the 5 s it says.
        if (reply.status != 200) std::this_thread::sleep_for(milliseconds(100));
        std::lock_guard lock(mutex);
        submissions.push_back(std::move(submission));
      }
    });
  }
  const auto loaded = steady_clock::now() + seconds(20);
  while (accepted < 4 * kClients && steady_clock::now() < loaded) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  const auto killedAt = steady_clock::now();
  store.primary().Signal(SIGKILL);
  killed = true;
  std::this_thread::sleep_for(milliseconds(1500));  // no primary for a while
  const auto promoting = steady_clock::now();
  ASSERT_TRUE(store.standby().Promote(kPromote));
  const auto promoted = steady_clock::now();
  const auto recovered = promoted + seconds(15);
  auto firstSuccess = [&] {
    std::lock_guard lock(mutex);
    std::optional<steady_clock::time_point> first;
    for (const Submission& s : submissions) {
      if (s.status == 200 && s.sent >= promoted && (!first || s.answered < *first)) {
        first = s.answered;
      }
    }
    return first;
  };
  while (!firstSuccess() && steady_clock::now() < recovered) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  std::this_thread::sleep_for(seconds(1));
  done = true;
  for (auto& client : clients) client.join();

  const auto back = firstSuccess();
  ASSERT_TRUE(back.has_value()) << "no success after the promotion";
  std::printf(
      "failover: kill to promotion %.2f s, promotion %.2f s, first success %.2f s after "
      "it (%.2f s after the kill)\n",
      Seconds(promoting - killedAt), Seconds(promoted - promoting), Seconds(*back - promoted),
      Seconds(*back - killedAt));
  EXPECT_LT(*back - promoted, seconds(5));

  // Every count acknowledged is on the new primary: per account the last one acknowledged
  // (steps only grow) or a later one sent after it.
  std::vector<int> lastAccepted(2 * kClients, 0);
  std::vector<int> lastSent(2 * kClients, 0);
  int refusedWithoutPrimary = 0;
  for (const Submission& s : submissions) {
    const int n = std::stoi(s.account.substr(4));
    lastSent[n] = std::max(lastSent[n], s.step);
    if (s.status == 200) lastAccepted[n] = std::max(lastAccepted[n], s.step);
    if (s.sent >= killedAt && s.answered <= promoting) {
      EXPECT_NE(s.status, 200) << s.account << " " << s.step << " acknowledged without a primary";
      if (s.status == 503) {
        EXPECT_EQ(s.body, kStoreUnavailable);
        ++refusedWithoutPrimary;
      }
    }
  }
  EXPECT_GT(refusedWithoutPrimary, 0);
  for (int n = 0; n < 2 * kClients; ++n) {
    const std::string account = "user" + std::to_string(n);
    if (lastAccepted[n] == 0) continue;
    const int stored = store.Stored(store.standby(), account);
    EXPECT_GE(stored, lastAccepted[n]) << account << ": an acknowledged count was lost";
    EXPECT_LE(stored, lastSent[n]) << account;
  }
  // Both instances found the new primary by themselves.
  for (RunningService* instance : {&first, &second}) {
    EXPECT_EQ(HttpsClient(instance->port()).Get(SubmissionTarget("user0", "pw0", "99999")).status,
              400);  // over 98800: checked before the store
    EXPECT_EQ(HttpsClient(instance->port()).Get(SubmissionTarget("user0", "pw0", "98800")).status,
              200);
  }
}

TEST(ReplicationTest, WithoutItsStandbyThePrimaryAcknowledgesNothing) {
  constexpr int kClients = 4;
  ReplicatedStore store;
  ASSERT_TRUE(store.standby().running());
  AddNumberedAccounts(store.Uri(), kClients);
  RunningService service(store.Uri());
  ASSERT_EQ(HttpsClient(service.port()).Get(SubmissionTarget("user0", "pw0", "1")).status, 200);

  ASSERT_TRUE(store.standby().Stop());
  std::vector<std::thread> clients;
  std::vector<HttpReply> replies(kClients);
  std::vector<double> took(kClients);
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      const auto start = steady_clock::now();
      const std::string n = std::to_string(i);
      replies[i] = HttpsClient(service.port()).Get(SubmissionTarget("user" + n, "pw" + n, "2"));
      took[i] = Seconds(steady_clock::now() - start);
    });
  }
  for (auto& client : clients) client.join();
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(replies[i].status, 503) << i << " " << replies[i].body;
    EXPECT_EQ(replies[i].body, kStoreUnavailable);
    EXPECT_EQ(replies[i].retryAfter, "5");
    // Within the request's deadline (10 s): each waits out the statement deadline (3 s) on a
    // hashing thread (one a core), so they take turns.
    EXPECT_LT(took[i], 10.0) << i;
  }
  // The commits were given up waiting for the standby (they may still be on the primary).
  const std::string log = service.Log();
  EXPECT_TRUE(log.find("no answer from PostgreSQL") != std::string::npos ||
              log.find("not confirmed") != std::string::npos)
      << log;

  // The standby back, the primary confirms again.
  ASSERT_TRUE(store.standby().Start());
  ASSERT_TRUE(store.WaitUntilSynchronous());
  EXPECT_EQ(HttpsClient(service.port()).Get(SubmissionTarget("user1", "pw1", "3")).status, 200);
  EXPECT_EQ(store.Stored(store.standby(), "user1"), 3);
}

TEST(StoreDeadlineTest, AServerThatStopsAnsweringIsAnswered503AndTheServiceRecovers) {
  PostgresServer server(PostgresOptions{true, {}, nullptr});
  ASSERT_TRUE(server.running());
  const std::string db = server.CreateDatabase();
  AddNumberedAccounts(db, 1);
  RunningService service(db);
  HttpsClient client(service.port());
  ASSERT_EQ(client.Get(SubmissionTarget("user0", "pw0", "1")).status, 200);

  server.Signal(SIGSTOP);
  // Whatever happens below, the server goes on again, or it could not be stopped at the end.
  struct Continue {
    PostgresServer& server;
    ~Continue() { server.Signal(SIGCONT); }
  } guard{server};
  for (const char* step : {"2", "3"}) {  // on a pooled connection, then on a new one
    const auto start = steady_clock::now();
    const HttpReply reply = client.Get(SubmissionTarget("user0", "pw0", step));
    EXPECT_EQ(reply.status, 503) << reply.body;
    EXPECT_EQ(reply.body, kStoreUnavailable);
    EXPECT_LT(steady_clock::now() - start, seconds(5)) << step;
  }
  EXPECT_EQ(client.Get("/healthz").status, 200);

  server.Signal(SIGCONT);
  EXPECT_EQ(client.Get(SubmissionTarget("user0", "pw0", "4")).status, 200);
  EXPECT_NE(service.Log().find("no answer from PostgreSQL within"), std::string::npos);
}

// A server that turns read-only under the service (as a demoted primary does): its answers to a
// write are no success, and a new connection finds no read-write server either.
TEST(StoreDeadlineTest, AServerTurnedReadOnlyIsAnswered503) {
  PostgresServer server(PostgresOptions{true, {}, nullptr});
  ASSERT_TRUE(server.running());
  const std::string db = server.CreateDatabase() + "?target_session_attrs=read-write";
  AddNumberedAccounts(db, 1);
  RunningService service(db);
  HttpsClient client(service.port());
  ASSERT_EQ(client.Get(SubmissionTarget("user0", "pw0", "1")).status, 200);

  server.Query("ALTER SYSTEM SET default_transaction_read_only = on");
  server.Query("SELECT pg_reload_conf()");
  std::this_thread::sleep_for(milliseconds(200));
  const HttpReply reply = client.Get(SubmissionTarget("user0", "pw0", "2"));
  EXPECT_EQ(reply.status, 503) << reply.body;
  EXPECT_EQ(reply.body, kStoreUnavailable);
  EXPECT_NE(service.Log().find("read-only transaction"), std::string::npos) << service.Log();

  server.Query("ALTER SYSTEM RESET default_transaction_read_only");
  server.Query("SELECT pg_reload_conf()");
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(client.Get(SubmissionTarget("user0", "pw0", "3")).status, 200);
}

}  // namespace
}  // namespace service_test
