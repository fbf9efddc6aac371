#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "service/account_store.h"

namespace step_service {

struct SessionLimits {
  std::chrono::milliseconds idle = std::chrono::minutes(30);
  std::chrono::milliseconds absolute = std::chrono::hours(24 * 7);
  // A session's last use is written at most this often, so that reading pages costs no write.
  std::chrono::milliseconds touchEvery = std::chrono::minutes(1);
};

// Signed-in sessions, kept in the store so that every instance on it knows them. The client
// holds the random identifier; the store holds its hash. A session ends when it is ended, when
// it was not used for `idle`, or `absolute` after it began.
class Sessions {
 public:
  using Clock = std::chrono::system_clock;

  Sessions(AccountStore& store, SessionLimits limits = {});

  // Begins a session for `account`: kDone with `id` set, or a failure. Forgets the sessions that
  // have expired meanwhile.
  StoreResult Begin(std::string_view account, Clock::time_point now, std::string& id);
  // kDone with the session's `account` when `id` names a live session, which counts as a use;
  // kNotFound when it names none (unknown, ended or expired); or a failure.
  StoreResult Find(std::string_view id, Clock::time_point now, std::string& account);
  StoreResult End(std::string_view id);
  // Ends every session of `account` but `keepId`'s.
  StoreResult EndOthers(std::string_view account, std::string_view keepId);

 private:
  AccountStore& store_;
  SessionLimits limits_;
};

}  // namespace step_service
