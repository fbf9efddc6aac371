// The step service on a PostgreSQL store: the commands, a database restart under the service,
// guesses at once on two instances, and two instances behind the proxy of deploy/haproxy.cfg
// with one of them killed mid-load.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/service/https_client.h"
#include "tests/service/postgres_server.h"
#include "tests/service/proxy_process.h"
#include "tests/service/service_process.h"

namespace service_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// Each test gets a fresh database on the one shared server, so no test sees another's rows.
class PostgresServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ASSERT in SetUp stops the test when the shared server failed to start.
    ASSERT_TRUE(SharedPostgres().running());
    db_ = SharedPostgres().CreateDatabase();
  }

  void AddAccount(const std::string& name, const std::string& password) {
    service_test::AddAccount(db_, name, password);
  }

  int LatestSteps(const std::string& name) { return service_test::LatestSteps(db_, name); }

  TempDir dir_;
  std::string db_;
};

TEST_F(PostgresServiceTest, CommandsAndSubmissionsWorkOnTheSharedStore) {
  AddAccount("li", "secret");
  AddAccount("张三", "pw");
  const CommandResult taken = RunStepService({"account", "add", "li", "--db", db_}, "x\n");
  // Adding a name that already exists exits with 1.
  EXPECT_EQ(taken.exitCode, 1);
  const CommandResult list = RunStepService({"account", "list", "--db", db_});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out.substr(0, 3), "li\t");
  EXPECT_NE(list.out.find("\n张三\t"), std::string::npos) << list.out;

  RunningService service(db_);
  HttpsClient client(service.port());
  // A wrong password is refused with 401 before the right one is tried.
  EXPECT_EQ(client.Get(SubmissionTarget("li", "wrong", "1")).status, 401);
  const HttpReply reply = client.Get(SubmissionTarget("li", "secret", "12345"));
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(LatestSteps("li"), 12345);
  // Asking for the steps of an unknown account exits with 1.
  EXPECT_EQ(RunStepService({"steps", "nobody", "--db", db_}).exitCode, 1);
}

TEST_F(PostgresServiceTest, SessionsAndInvitationsAreSharedByTheInstances) {
  const CommandResult invited = RunStepService({"account", "invite", "li", "--db", db_});
  ASSERT_EQ(invited.exitCode, 0) << invited.err;
  const std::string token = invited.out.substr(6, 43);
  RunningService first(db_);
  RunningService second(db_);
  HttpsClient one(first.port());
  HttpsClient other(second.port());

  // Invited on one instance, joined on the other.
  EXPECT_EQ(one.Get("/join/" + token).status, 200);
  const HttpReply joined = other.Send(
      {"POST",
       "/join",
       {{"Content-Type", "application/x-www-form-urlencoded"}, {"Sec-Fetch-Site", "same-origin"}},
       "token=" + token + "&new=chosen-pw-1&again=chosen-pw-1"});
  EXPECT_EQ(joined.status, 303) << joined.body;
  // After the join, the token is refused with 410 even by the instance that did not take it.
  EXPECT_EQ(one.Get("/join/" + token).status, 410);

  // Signed in on one, known to the other, signed out there and so on both.
  const HttpReply signedIn = one.Send({"POST",
                                       "/api/session",
                                       {{"Content-Type", "application/json"}},
                                       R"({"user":"li","password":"chosen-pw-1"})"});
  ASSERT_EQ(signedIn.status, 200) << signedIn.body;
  const std::string cookie = signedIn.Header("Set-Cookie").substr(0, 15 + 43);
  ASSERT_EQ(other.Get(SubmissionTarget("li", "chosen-pw-1", "2468")).status, 200);
  const HttpRequest history{"GET", "/api/history?days=1", {{"Cookie", cookie}}, {}};
  const HttpReply days = other.Send(history);
  EXPECT_EQ(days.status, 200);
  EXPECT_NE(days.body.find(R"("steps":2468})"), std::string::npos) << days.body;
  EXPECT_EQ(other.Send({"DELETE", "/api/session", {{"Cookie", cookie}}, {}}).status, 200);
  // A session deleted through the other instance is refused here too, so no instance keeps a
  // session of its own.
  EXPECT_EQ(one.Send(history).status, 401);
}

TEST_F(PostgresServiceTest, DatabaseRestartIsAnswered503AndTheServiceReconnectsByItself) {
  AddAccount("li", "secret");
  RunningService service(db_);
  HttpsClient client(service.port());
  ASSERT_EQ(client.Get(SubmissionTarget("li", "secret", "100")).status, 200);

  // A fast shutdown cuts the service's open database connections.
  ASSERT_TRUE(SharedPostgres().Stop());
  const HttpReply down = client.Get(SubmissionTarget("li", "secret", "200"));
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.body, R"({"code":5031,"msg":"服务暂时无法保存数据，请稍后再试"})");
  EXPECT_EQ(down.retryAfter, "5");
  // Health stays 200 while the store is down.
  EXPECT_EQ(client.Get("/healthz").status, 200);

  ASSERT_TRUE(SharedPostgres().Start());
  // The test takes no step to reconnect the service; this submission succeeds only if the service
  // reconnects by itself.
  const HttpReply back = client.Get(SubmissionTarget("li", "secret", "300"));
  EXPECT_EQ(back.status, 200) << back.body;
  // The count refused with 503 was never stored; the one after the restart was.
  EXPECT_EQ(LatestSteps("li"), 300);
  // The 503 above is logged with its outcome.
  EXPECT_NE(service.Log().find("outcome=store-unavailable status=503"), std::string::npos);
}

// Guesses at once spread over two instances: each instance sees the same count and lets in only
// what remains of the limit, so exactly five are answered and the rest refused.
TEST_F(PostgresServiceTest, GuessesAtOnceOnTwoInstancesLockAfterExactlyFive) {
  constexpr int kGuesses = 16;
  AddAccount("li", "secret");
  RunningService first(db_);
  RunningService second(db_);
  std::vector<int> statuses(kGuesses);
  std::vector<std::thread> guesses;
  for (int i = 0; i < kGuesses; ++i) {
    guesses.emplace_back([&, i] {
      // Odd i go to the second instance and even i to the first, eight guesses each.
      HttpsClient client(i % 2 ? second.port() : first.port());
      statuses[i] = client.Get(SubmissionTarget("li", "guess" + std::to_string(i), "1")).status;
    });
  }
  for (auto& guess : guesses) guess.join();
  // Exactly 5 of the 16 guesses are answered 401; the other 11 get 429.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 5);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), kGuesses - 5);
  // Locked for this source on both instances, even with the right password; open elsewhere.
  EXPECT_EQ(HttpsClient(first.port()).Get(SubmissionTarget("li", "secret", "1")).status, 429);
  EXPECT_EQ(HttpsClient(second.port()).Get(SubmissionTarget("li", "secret", "1")).status, 429);
  EXPECT_EQ(
      HttpsClient(second.port(), "127.0.0.2").Get(SubmissionTarget("li", "secret", "1")).status,
      200);
}

TEST_F(PostgresServiceTest, TwoInstancesBehindTheProxyLoseNothingWhenOneIsKilled) {
  constexpr int kClients = 8;
  std::vector<std::thread> adders;
  // The accounts are added concurrently, eight of them, each with the password pw plus its number.
  for (int i = 0; i < kClients; ++i) {
    adders.emplace_back(
        [this, i] { AddAccount("user" + std::to_string(i), "pw" + std::to_string(i)); });
  }
  for (auto& adder : adders) adder.join();

  RunningService first(db_, {"--trusted-proxy", "127.0.0.1"});
  RunningService second(db_, {"--trusted-proxy", "127.0.0.1"});
  const int port = FreePort();
  Proxy proxy(dir_.path(), port, first.port(), second.port());
  ASSERT_TRUE(proxy.started());
  ASSERT_TRUE(proxy.WaitUntilUp()) << proxy.Log();

  std::atomic<bool> killed{false};
  std::atomic<bool> done{false};
  std::atomic<int> accepted{0};
  std::atomic<int> acceptedAfterKill{0};
  // Each slot is written only by its own client thread and read only after the joins.
  std::vector<int> lastAccepted(kClients, 0);
  std::vector<int> lastSent(kClients, 0);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      HttpsClient client(port);
      // The step count sent is k, so the latest stored value shows which request landed last.
      for (int k = 1; !done; ++k) {
        lastSent[i] = k;
        const HttpReply reply = client.Get(SubmissionTarget(
            "user" + std::to_string(i), "pw" + std::to_string(i), std::to_string(k)));
        // lastSent is already k, so a request whose reply was lost may still have been stored.
        if (reply.status != 200) continue;  // a refusal during the kill; the next one counts
        lastAccepted[i] = k;
        ++accepted;
        if (killed) ++acceptedAfterKill;
      }
    });
  }
  const auto deadline = steady_clock::now() + seconds(20);
  // Waits until 16 submissions have been accepted, or 20 s have passed, before killing an instance
  // under load.
  while (accepted < 2 * kClients && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  first.Kill();
  killed = true;
  // The survivor carries the load alone for two seconds before the clients stop.
  std::this_thread::sleep_for(seconds(2));
  done = true;
  for (auto& client : clients) client.join();

  EXPECT_GE(accepted, 2 * kClients);
  EXPECT_GE(acceptedAfterKill, kClients) << "the survivor stopped answering";
  for (int i = 0; i < kClients; ++i) {
    const int stored = LatestSteps("user" + std::to_string(i));
    // stored can exceed lastAccepted when a request was stored but its reply was lost in the kill.
    // It can never exceed the last value sent.
    EXPECT_GE(stored, lastAccepted[i]) << i;
    EXPECT_LE(stored, lastSent[i]) << i;
  }
  // The health checks took the dead instance out: every request now goes to the survivor.
  const std::string log = proxy.Log();
  EXPECT_NE(log.find("instances/instance1 is DOWN"), std::string::npos) << log;
  HttpsClient client(port);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(client.Get("/healthz").status, 200) << k;

  // Through the proxy the back-off still sees each client's own address.
  HttpsClient attacker(port, "127.0.0.1");
  HttpsClient owner(port, "127.0.0.2");
  for (int attempt = 1; attempt <= 5; ++attempt) {
    EXPECT_EQ(attacker.Get(SubmissionTarget("user0", "guess", "1")).status, 401) << attempt;
  }
  EXPECT_EQ(attacker.Get(SubmissionTarget("user0", "pw0", "1")).status, 429);
  EXPECT_EQ(owner.Get(SubmissionTarget("user0", "pw0", "1")).status, 200);
}

}  // namespace
}  // namespace service_test
