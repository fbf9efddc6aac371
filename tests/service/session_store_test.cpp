// Sessions, invitations and the schema's migration, on SQLite and PostgreSQL alike.
#include <chrono>

#include "service/invitations.h"
#include "service/sessions.h"
#include "service/tokens.h"
#include "tests/service/store_fixture.h"

namespace service_test {
namespace {

using namespace std::chrono_literals;
using step_service::AccountStore;
using step_service::DayRecord;
using step_service::PasswordHash;
using step_service::SessionRecord;
using step_service::Sessions;
using step_service::StoreResult;
using step_service::TokenHash;

// A fixed instant 20000 days after the clock's epoch, so every idle and age limit below is
// reckoned from a known start rather than from the wall clock.
const Sessions::Clock::time_point kStart = Sessions::Clock::time_point() + 24h * 20000;

// Each test begins with one account already in the store, since Begin for an unknown account gives
// kNotFound (checked at the end of the first test).
class SessionStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A failed ASSERT in StoreTest::SetUp returns only from that function, so store_ may still be
    // null here; the check keeps it from being dereferenced.
    if (store_) {
      ASSERT_EQ(store_->AddAccount("li", *step_service::HashPassword("li-password")),
                StoreResult::kDone);
    }
  }

  // The account of session `id` at `when`, or the store's answer when there is none.
  std::string Holder(Sessions& sessions, const std::string& id, Sessions::Clock::time_point when) {
    // Any result other than kDone becomes "none", so expectations compare plain strings. The
    // account is only used when Find succeeded.
    std::string account;
    const StoreResult found = sessions.Find(id, when, account);
    return found == StoreResult::kDone ? account : "none";
  }
};

TEST_P(SessionStoreTest, SessionsEndWhenIdleWhenOldAndWhenEnded) {
  Sessions sessions(*store_);
  std::string id;
  // Begin writes the new session identifier into `id`.
  ASSERT_EQ(sessions.Begin("li", kStart, id), StoreResult::kDone);
  EXPECT_TRUE(step_service::IsTokenShaped(id));
  // The store holds the identifier's hash, never the identifier.
  SessionRecord record;
  // A lookup by the raw identifier must miss; only its TokenHash finds the row.
  EXPECT_EQ(store_->FindSession(id, record), StoreResult::kNotFound);
  ASSERT_EQ(store_->FindSession(TokenHash(id), record), StoreResult::kDone);
  EXPECT_EQ(record.account, "li");

  // Used every 29 minutes it lives on, but not past seven days.
  Sessions::Clock::time_point now = kStart;
  // Steps of 29 minutes stay under the 30-minute idle limit. Seven days is 10080 minutes, so the
  // last check lands at 347 × 29 = 10063 minutes, 17 short of the age limit.
  while (now + 29min < kStart + 24h * 7) {
    now += 29min;
    // On failure, the minutes elapsed are shown.
    ASSERT_EQ(Holder(sessions, id, now), "li") << (now - kStart) / 1min;
  }
  // This is only 17 minutes after the last use, so idleness cannot be the reason: the seven-day
  // age limit ends it.
  EXPECT_EQ(Holder(sessions, id, kStart + 24h * 7), "none");

  // Left alone for 30 minutes it ends; another instance on the store agrees.
  std::string idle;
  // A second session, used once and then left idle.
  ASSERT_EQ(sessions.Begin("li", kStart, idle), StoreResult::kDone);
  EXPECT_EQ(Holder(sessions, idle, kStart + 20min), "li");
  // A second store object on the same data. `elsewhere` can only see what the first instance
  // recorded through the shared store.
  const auto other = Reopen();
  Sessions elsewhere(*other);
  // At 49 minutes it is 29 minutes since the use at 20 minutes, so that use must have been written
  // to the store for this to pass.
  EXPECT_EQ(Holder(elsewhere, idle, kStart + 49min), "li");
  // At 80 minutes it is 31 minutes since the last use, one past the idle limit.
  EXPECT_EQ(Holder(elsewhere, idle, kStart + 80min), "none");
  // At 20 minutes the session would be young enough, so "none" here means the row was removed, not
  // just judged expired.
  EXPECT_EQ(Holder(sessions, idle, kStart + 20min), "none");  // deleted, not just old

  // Ended by sign-out, or by a password change in another session.
  std::string first, second, third;
  // Three sessions of the same account, begun at the same instant.
  for (std::string* session : {&first, &second, &third}) {
    ASSERT_EQ(sessions.Begin("li", kStart, *session), StoreResult::kDone);
  }
  // End removes only its own session. EndOthers keeps the one named and ends the account's other
  // sessions, so only `second` survives.
  ASSERT_EQ(sessions.End(first), StoreResult::kDone);
  ASSERT_EQ(sessions.EndOthers("li", second), StoreResult::kDone);
  EXPECT_EQ(Holder(sessions, first, kStart + 1min), "none");
  EXPECT_EQ(Holder(sessions, second, kStart + 1min), "li");
  EXPECT_EQ(Holder(sessions, third, kStart + 1min), "none");

  // An empty string, 43 'A' characters, and a real identifier with one character appended: none of
  // them may find a session.
  for (const std::string& forged : {std::string(), std::string(43, 'A'), second + "x"}) {
    EXPECT_EQ(Holder(sessions, forged, kStart + 1min), "none") << forged;
  }
  std::string ghost;
  // No session can be begun for an account the store does not have.
  EXPECT_EQ(sessions.Begin("ghost", kStart, ghost), StoreResult::kNotFound);
}

TEST_P(SessionStoreTest, AnInvitationMakesItsAccountOnceBeforeItExpires) {
  using step_service::Invite;
  // The real clock is used here; the store calls take explicit times in milliseconds anyway.
  const auto now = Sessions::Clock::now();
  // Converts a time point to milliseconds since the clock's epoch, the unit FindInvitation and
  // RedeemInvitation take.
  const auto ms = [](Sessions::Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  };
  std::string token, late, taken;
  // One invitation valid for a day, one for an hour, and one whose name gets taken before it is
  // redeemed.
  ASSERT_EQ(Invite(*store_, "wang", now, now + 24h, token), StoreResult::kDone);
  ASSERT_EQ(Invite(*store_, "zhao", now, now + 1h, late), StoreResult::kDone);
  ASSERT_EQ(Invite(*store_, "zhou", now, now + 24h, taken), StoreResult::kDone);
  std::string unused;
  // Inviting a name that already has an account gives kExists, and no token.
  EXPECT_EQ(Invite(*store_, "li", now, now + 24h, unused), StoreResult::kExists);

  std::string account;
  // Like sessions, invitations are found only by the hash of their token.
  EXPECT_EQ(store_->FindInvitation(token, ms(now), account), StoreResult::kNotFound);  // hashed
  ASSERT_EQ(store_->FindInvitation(TokenHash(token), ms(now), account), StoreResult::kDone);
  EXPECT_EQ(account, "wang");

  const PasswordHash hash = *step_service::HashPassword("chosen");
  // Redeeming creates the account with the given password hash and reports the account's name.
  EXPECT_EQ(store_->RedeemInvitation(TokenHash(token), ms(now), hash, account), StoreResult::kDone);
  EXPECT_EQ(account, "wang");
  PasswordHash stored;
  EXPECT_EQ(store_->FindPasswordHash("wang", stored), StoreResult::kDone);
  EXPECT_EQ(stored.hash, hash.hash);
  // A second redemption of the same token fails, so the invitation is used up by the first.
  EXPECT_EQ(store_->RedeemInvitation(TokenHash(token), ms(now), hash, account),
            StoreResult::kNotFound);

  // Two hours on, the one-hour invitation has expired: the redemption fails and no account is
  // made.
  EXPECT_EQ(store_->RedeemInvitation(TokenHash(late), ms(now + 2h), hash, account),
            StoreResult::kNotFound);
  EXPECT_EQ(store_->FindPasswordHash("zhao", stored), StoreResult::kNotFound);

  // A name taken meanwhile: nothing made, the invitation as it was.
  ASSERT_EQ(store_->AddAccount("zhou", hash), StoreResult::kDone);
  // The name was added directly after inviting, so redemption gives kExists.
  EXPECT_EQ(store_->RedeemInvitation(TokenHash(taken), ms(now), hash, account),
            StoreResult::kExists);
  // The failed redemption left the invitation in place and still findable.
  EXPECT_EQ(store_->FindInvitation(TokenHash(taken), ms(now), account), StoreResult::kDone);
}

// Runs every test above once on SQLite and once on PostgreSQL, with the store kind in the test
// name.
INSTANTIATE_FOR_BOTH_STORES(SessionStoreTest);

// The tables and rows of a store made by the release before sessions (schema version 1).
std::string VersionOneStore(StoreKind kind) {
  // The same schema in each dialect: SQLite's BLOB and INTEGER stand where PostgreSQL needs BYTEA
  // and BIGINT.
  const bool sqlite = kind == StoreKind::kSqlite;
  const std::string bytes = sqlite ? "BLOB" : "BYTEA";
  const std::string big = sqlite ? "INTEGER" : "BIGINT";
  // The byte columns use each dialect's hex literal: x'0102' for SQLite, '\x0102' for PostgreSQL
  // (the C++ "\\x" yields one backslash). Both store the bytes 01 02 that the test expects back as
  // the salt.
  return "CREATE TABLE accounts(name TEXT PRIMARY KEY NOT NULL, salt " + bytes +
         " NOT NULL, hash " + bytes + " NOT NULL, scrypt_n " + big +
         " NOT NULL, scrypt_r INTEGER NOT NULL, scrypt_p INTEGER NOT NULL, created_at TEXT NOT "
         "NULL);"
         "CREATE TABLE daily_steps(account TEXT NOT NULL REFERENCES accounts(name) ON DELETE "
         "CASCADE, day TEXT NOT NULL, steps INTEGER NOT NULL, set_at TEXT NOT NULL, "
         "PRIMARY KEY(account, day));"
         "CREATE TABLE sign_in_failures(key TEXT NOT NULL, at_ms " +
         big +
         " NOT NULL);"
         "CREATE INDEX sign_in_failures_by_key ON sign_in_failures(key, at_ms);"
         "CREATE INDEX sign_in_failures_by_age ON sign_in_failures(at_ms);"
         "CREATE TABLE schema_version(version INTEGER NOT NULL);"
         "INSERT INTO schema_version VALUES(1);"
         "INSERT INTO accounts VALUES('li', " +
         std::string(sqlite ? "x'0102'" : "'\\x0102'") + ", " + (sqlite ? "x'0304'" : "'\\x0304'") +
         ", 16384, 8, 1, '2026-12-01T08:00:00+0800');"
         "INSERT INTO daily_steps VALUES('li', '2026-12-01', 4321, '2026-12-01T09:00:00+0800');";
}

TEST_P(SessionStoreTest, AStoreOfTheLastReleaseIsBroughtUpToDateAndKeepsItsData) {
  // The old store is kept apart from the fixture's location_: a separate SQLite file, or a newly
  // created PostgreSQL database.
  const std::string old = GetParam() == StoreKind::kSqlite ? dir_.path() + "/old.db"
                                                           : SharedPostgres().CreateDatabase();
  // Writes the version-one tables and rows directly, without any store code.
  ExecuteRaw(GetParam(), old, VersionOneStore(GetParam()));
  // The first opening upgrades the store. The second checks that opening an already upgraded store
  // again succeeds, with the same data.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    const auto store = AccountStore::Open(old, false);
    ASSERT_NE(store, nullptr);
    PasswordHash hash;
    // The account written under version one is still readable after the upgrade.
    ASSERT_EQ(store->FindPasswordHash("li", hash), StoreResult::kDone);
    EXPECT_EQ(hash.salt, "\x01\x02");
    EXPECT_EQ(hash.cost.n, 16384u);
    std::vector<DayRecord> days;
    // The single day row from version one comes back with its step count.
    ASSERT_EQ(store->ListSteps("li", "2026-11-01", days), StoreResult::kDone);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].steps, 4321);
    Sessions sessions(*store);
    std::string id, account;
    // Beginning and finding a session works, so the upgrade created what sessions need.
    ASSERT_EQ(sessions.Begin("li", kStart, id), StoreResult::kDone);
    EXPECT_EQ(sessions.Find(id, kStart, account), StoreResult::kDone);
  }
  // It now carries this release's version: a newer one than that is still refused.
  ExecuteRaw(GetParam(), old, "UPDATE schema_version SET version = version + 1");
  // A store newer than this release is not opened at all.
  EXPECT_EQ(AccountStore::Open(old, false), nullptr);
}

}  // namespace
}  // namespace service_test
