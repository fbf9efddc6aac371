#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "service/account_store.h"

namespace step_service {

// The path of an invitation's page; the token follows it.
inline constexpr std::string_view kJoinPath = "/join/";

// Invites `name` to choose a password and so make the account: kDone with `token` (to be sent as
// kJoinPath + token) good once until `expires`; kExists when the account exists already; or a
// failure.
StoreResult Invite(AccountStore& store, std::string_view name,
                   std::chrono::system_clock::time_point now,
                   std::chrono::system_clock::time_point expires, std::string& token);

}  // namespace step_service
