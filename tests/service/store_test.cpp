// The store's behaviour, one table of cases run against SQLite and PostgreSQL alike.
#include <atomic>
#include <thread>
#include <vector>

#include "tests/service/store_fixture.h"

namespace service_test {
namespace {

using step_service::AccountInfo;
using step_service::AccountStore;
using step_service::DayRecord;
using step_service::PasswordHash;
using step_service::StoreResult;

// Deterministic per name, so the kFind rows can rebuild what kAdd stored and compare it.
// std::string("\0\xff", 2) keeps the NUL, which a plain C-string construction would cut off. The
// cost is n = 16384, r = 8, p = 1.
PasswordHash HashOf(const std::string& seed) {
  // Raw bytes with a NUL and high bytes in them, as real salts and hashes have.
  return {std::string("\0\xff", 2) + seed, seed + std::string("\x80\0", 2), {1u << 14, 8, 1}};
}

// The operations a table row can perform against the store.
enum class Op { kAdd, kFind, kRecord, kListSteps, kListAccounts };

// One row of the case table: the operation, the account name, and the expected result. The day and
// step count are used only by kRecord.
struct Step {
  Op op;
  std::string name;
  StoreResult expected;
  std::string day = {};
  int steps = 0;
  std::string listing = {};  // kListSteps: "DAY=STEPS ..." newest first; kListAccounts: names
};

class AccountStoreTest : public StoreTest {};

TEST_P(AccountStoreTest, AccountsAndDaysBehaveAlike) {
  // Rows run in order and build on each other. For example, 98800 replaces 200 for 2026-12-11, so
  // that day lists as 98800. Other rows show that a second add of the same name gives kExists,
  // that "LI" is a different name, that recording for an unknown account gives kNotFound, and that
  // a zero count is kept.
  const Step steps[] = {
      {Op::kAdd, "li", StoreResult::kDone},
      {Op::kAdd, "li", StoreResult::kExists},
      {Op::kAdd, "张三", StoreResult::kDone},
      {Op::kFind, "li", StoreResult::kDone},
      {Op::kFind, "张三", StoreResult::kDone},
      {Op::kFind, "ghost", StoreResult::kNotFound},
      {Op::kFind, "LI", StoreResult::kNotFound},
      {Op::kRecord, "li", StoreResult::kDone, "2026-12-10", 100},
      {Op::kRecord, "li", StoreResult::kDone, "2026-12-11", 200},
      {Op::kRecord, "li", StoreResult::kDone, "2026-12-11", 98800},
      {Op::kRecord, "张三", StoreResult::kDone, "2026-12-11", 0},
      {Op::kRecord, "ghost", StoreResult::kNotFound, "2026-12-11", 1},
      {Op::kListSteps, "li", StoreResult::kDone, "", 0, "2026-12-11=98800 2026-12-10=100 "},
      {Op::kListSteps, "张三", StoreResult::kDone, "", 0, "2026-12-11=0 "},
      {Op::kListSteps, "ghost", StoreResult::kNotFound},
      {Op::kListAccounts, "", StoreResult::kDone, "", 0, "li 张三 "},
  };
  for (const Step& step : steps) {
    // Names the failing row by its account and the operation's number.
    SCOPED_TRACE(step.name + " " + std::to_string(static_cast<int>(step.op)));
    std::string listing;
    switch (step.op) {
      case Op::kAdd:
        EXPECT_EQ(store_->AddAccount(step.name, HashOf(step.name)), step.expected);
        break;
      case Op::kFind: {
        PasswordHash found;
        EXPECT_EQ(store_->FindPasswordHash(step.name, found), step.expected);
        if (step.expected == StoreResult::kDone) {
          const PasswordHash added = HashOf(step.name);
          EXPECT_EQ(found.salt, added.salt);
          EXPECT_EQ(found.hash, added.hash);
          EXPECT_EQ(found.cost.n, added.cost.n);
          EXPECT_EQ(found.cost.r, added.cost.r);
          EXPECT_EQ(found.cost.p, added.cost.p);
        }
        break;
      }
      case Op::kRecord:
        // Every record carries the same time text, and kListSteps checks that it comes back
        // unchanged.
        EXPECT_EQ(store_->RecordSteps(step.name, step.day, step.steps, "2026-12-11T08:00:00+0800"),
                  step.expected);
        break;
      case Op::kListSteps: {
        std::vector<DayRecord> days;
        EXPECT_EQ(store_->ListSteps(step.name, {}, days), step.expected);
        for (const DayRecord& day : days) {
          // Each entry is followed by a space, trailing one included, as in the expected listings.
          listing += day.day + "=" + std::to_string(day.steps) + " ";
          EXPECT_EQ(day.setAt, "2026-12-11T08:00:00+0800");
        }
        EXPECT_EQ(listing, step.listing);
        break;
      }
      case Op::kListAccounts: {
        std::vector<AccountInfo> accounts;
        // Both accounts are expected in table order, each with a non-empty creation time.
        EXPECT_EQ(store_->ListAccounts(accounts), step.expected);
        for (const AccountInfo& account : accounts) {
          listing += account.name + " ";
          EXPECT_FALSE(account.createdAt.empty());
        }
        EXPECT_EQ(listing, step.listing);
        break;
      }
    }
  }
}

TEST_P(AccountStoreTest, TwoInstancesWritingOneDayAtOnceNeitherFailNorLoseTheLast) {
  ASSERT_EQ(store_->AddAccount("li", HashOf("li")), StoreResult::kDone);
  const auto other = Reopen();
  ASSERT_NE(other, nullptr);
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  // Eight threads, alternating between the two store objects, each write 25 distinct values to one
  // day: 200 writes to the same row.
  for (int i = 0; i < 8; ++i) {
    // `i` is captured by value because the loop variable moves on; the rest is captured by
    // reference.
    writers.emplace_back([&, i] {
      AccountStore& store = i % 2 ? *other : *store_;
      for (int k = 0; k < 25; ++k) {
        if (store.RecordSteps("li", "2026-12-11", i * 100 + k, "t") != StoreResult::kDone) {
          // Atomic, because the threads count failures concurrently.
          ++failures;
        }
      }
    });
  }
  // All threads are joined before `failures` is read.
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures, 0);
  // Once both have answered, the later of two writes is the one kept, whichever instance.
  ASSERT_EQ(store_->RecordSteps("li", "2026-12-11", 1111, "t"), StoreResult::kDone);
  ASSERT_EQ(other->RecordSteps("li", "2026-12-11", 2222, "t"), StoreResult::kDone);
  std::vector<DayRecord> days;
  ASSERT_EQ(store_->ListSteps("li", {}, days), StoreResult::kDone);
  // Still one row for the day, whatever the concurrent writes did.
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].steps, 2222);
}

TEST_P(AccountStoreTest, SchemaCarriesItsVersionAndANewerOneIsRefused) {
  ASSERT_EQ(store_->AddAccount("li", HashOf("li")), StoreResult::kDone);
  // Closes the first store before reopening the same data.
  store_.reset();
  // Opening again keeps the data and the single version row.
  auto again = Reopen();
  ASSERT_NE(again, nullptr);
  PasswordHash found;
  EXPECT_EQ(again->FindPasswordHash("li", found), StoreResult::kDone);
  // Closes this one too before the raw update below.
  again.reset();

  // Sets a version far beyond the current one.
  ExecuteRaw(GetParam(), location_, "UPDATE schema_version SET version = 99");
  // The store refuses to open.
  EXPECT_EQ(Reopen(), nullptr);
}

INSTANTIATE_FOR_BOTH_STORES(AccountStoreTest);

}  // namespace
}  // namespace service_test
