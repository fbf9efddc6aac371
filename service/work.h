#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "service/hash_pool.h"
#include "service/replies.h"

namespace step_service {

// A request's answer, and the account it named for the log line.
struct Handled {
  Reply reply;
  std::string account;
};

// How a request gets its answer: at once on the I/O thread (`ready`), or by `job` on `pool`,
// since it waits for the store or hashes a password. When the pool refuses the job (its queue
// is full) the answer is `busy`'s, given the Retry-After.
struct Work {
  std::optional<Handled> ready;
  HashPool* pool = nullptr;
  std::function<Handled(ScryptArea&)> job;
  std::function<Reply(std::chrono::seconds)> busy;
};

// A Work whose answer is ready.
inline Work Ready(Reply reply) {
  Work work;
  work.ready = Handled{std::move(reply), {}};
  return work;
}

}  // namespace step_service
