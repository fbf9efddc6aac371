#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/password_hash.h"

namespace step_service {

struct AccountInfo {
  std::string name;
  std::string createdAt;  // local time, ISO 8601 with offset
};

struct DayRecord {
  std::string day;  // YYYY-MM-DD
  int steps = 0;
  std::string setAt;  // local time, ISO 8601 with offset
};

// A signed-in session of the web pages or the history API; times in milliseconds since the Unix
// epoch.
struct SessionRecord {
  std::string account;
  int64_t createdMs = 0;
  int64_t seenMs = 0;  // the last request that used it, to a minute or so
};

// kUnavailable: the database could not be reached (a server restarting); the call did nothing
// that the caller may count on and can be tried again later. kFailed: anything else went wrong.
enum class StoreResult { kDone, kNotFound, kExists, kFailed, kUnavailable };

// Why store calls failed, for the service's metrics: the connection was lost or could not be
// made; the server was read-only (a standby); no answer came within the deadline; a commit was
// not confirmed by the synchronous standby; anything else.
enum class StoreFault { kLost, kReadOnly, kTimedOut, kUnconfirmed, kFailed };
inline constexpr StoreFault kStoreFaults[] = {StoreFault::kLost, StoreFault::kReadOnly,
                                              StoreFault::kTimedOut, StoreFault::kUnconfirmed,
                                              StoreFault::kFailed};

// Counts one fault of this process's stores; thread-safe.
void CountStoreFault(StoreFault fault);
// The faults counted so far, and a short name for each (e.g. "timed_out").
uint64_t StoreFaults(StoreFault fault);
const char* StoreFaultName(StoreFault fault);

// The layout of the tables; a release that changes it raises this and migrates older stores.
// 1: accounts, daily steps, failed sign-ins. 2: web sessions and invitations.
inline constexpr int kSchemaVersion = 2;

// True when this release can use a store of schema `version`; says why not on standard error.
bool IsKnownSchemaVersion(int version);

// How a store is opened, e.g. AccountStore::Open(location, {.create = true}).
struct OpenOptions {
  bool create = false;  // a missing SQLite file is made, else it is an error
};

// Accounts, daily step counts, the back-off's failed sign-ins, sessions and invitations:
// everything that several service instances on one database must share. Safe to use from many
// threads at once. Failures are written to standard error and returned as kFailed or kUnavailable
// (or nothing).
class AccountStore {
 public:
  // `location` is a SQLite file path or a PostgreSQL URI (postgresql://... or postgres://...).
  // Makes the tables on first use and checks the schema version. Nothing (and a line on standard
  // error) when the store cannot be used.
  static std::unique_ptr<AccountStore> Open(const std::string& location,
                                            const OpenOptions& options = {});
  virtual ~AccountStore() = default;

  // kDone, kExists when the name is taken, or a failure.
  virtual StoreResult AddAccount(std::string_view name, const PasswordHash& hash) = 0;
  virtual StoreResult ListAccounts(std::vector<AccountInfo>& accounts) = 0;

  // kDone with `hash` filled, kNotFound, or a failure.
  virtual StoreResult FindPasswordHash(std::string_view name, PasswordHash& hash) = 0;
  // Replaces the account's password hash: kDone, kNotFound, or a failure.
  virtual StoreResult SetPasswordHash(std::string_view name, const PasswordHash& hash) = 0;

  // Sets the count of `day` for the account in one statement, replacing an earlier count of that
  // day: of two submissions at once, the later one stays. kNotFound for an unknown account.
  virtual StoreResult RecordSteps(std::string_view name, std::string_view day, int steps,
                                  std::string_view setAt) = 0;

  // kDone with the recorded days from `sinceDay` on (all of them when it is empty), newest
  // first; kNotFound for an unknown account, or a failure.
  virtual StoreResult ListSteps(std::string_view name, std::string_view sinceDay,
                                std::vector<DayRecord>& days) = 0;

  // The back-off's failed sign-ins, counted under keys, times in milliseconds since the Unix
  // epoch. For each of `keys`, finds the time of its `limit`-th newest failure at or after
  // `sinceMs`; `lockedAtMs` receives the latest of those times, or nothing when no key is at its
  // limit. Only then is `change` made: a failure at `atMs` under every key (forgetting every
  // key's failures from before `forgetBeforeMs`), or the first key's failures cleared. Finding
  // and changing are one step that no other call on the store, in this process or another,
  // can come between, so attempts at once on several instances cannot pass a limit.
  enum class FailureChange { kNone, kRecord, kClearFirstKey };
  struct FailureKey {
    std::string key;
    int limit = 1;
  };
  virtual StoreResult SettleFailures(const std::vector<FailureKey>& keys, int64_t sinceMs,
                                     FailureChange change, int64_t atMs, int64_t forgetBeforeMs,
                                     std::optional<int64_t>& lockedAtMs) = 0;
  // How many keys starting with `prefix` have `limit` or more failures at or after `sinceMs`.
  virtual StoreResult CountKeysAtLimit(std::string_view prefix, int limit, int64_t sinceMs,
                                       int64_t& count) = 0;

  // Sessions, kept under a hash of their identifier so that the table gives none away.
  // kDone, kNotFound when the account does not exist, or a failure.
  virtual StoreResult AddSession(std::string_view idHash, std::string_view account,
                                 int64_t nowMs) = 0;
  // kDone with `session` filled, kNotFound, or a failure. Expiry is the caller's to judge.
  virtual StoreResult FindSession(std::string_view idHash, SessionRecord& session) = 0;
  virtual StoreResult TouchSession(std::string_view idHash, int64_t seenMs) = 0;
  virtual StoreResult DeleteSession(std::string_view idHash) = 0;
  // Deletes every session of the account but the one under `keepIdHash` (may be empty).
  virtual StoreResult DeleteOtherSessions(std::string_view account,
                                          std::string_view keepIdHash) = 0;
  // Deletes the sessions last seen before `seenBeforeMs` or made before `createdBeforeMs`.
  virtual StoreResult DeleteExpiredSessions(int64_t seenBeforeMs, int64_t createdBeforeMs) = 0;

  // Invitations to make an account, kept under a hash of their token; each is good once, until
  // `expiresMs`. AddInvitation also forgets the invitations that expired before `nowMs`.
  virtual StoreResult AddInvitation(std::string_view tokenHash, std::string_view account,
                                    int64_t expiresMs, int64_t nowMs) = 0;
  // kDone with the invited `account`, or kNotFound when the token is unknown, used or expired.
  virtual StoreResult FindInvitation(std::string_view tokenHash, int64_t nowMs,
                                     std::string& account) = 0;
  // In one transaction, uses up the invitation and makes its account with `hash`: kDone with
  // `account` set; kNotFound when the token is unknown, used or expired; kExists when the name
  // was taken meanwhile (the invitation stays as it was); or a failure.
  virtual StoreResult RedeemInvitation(std::string_view tokenHash, int64_t nowMs,
                                       const PasswordHash& hash, std::string& account) = 0;

 protected:
  AccountStore() = default;
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;
};

}  // namespace step_service
