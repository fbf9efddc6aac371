/*
 * Counts store faults for the service's metrics and names each kind, checks that a stored schema
 * version is one this release can read, and picks a store implementation by the location's prefix.
 * The counters are shared by every store in the process and are relaxed atomics, so any thread may
 * count or read them.
 */
#include "service/account_store.h"

#include <atomic>
#include <cstdio>

#include "service/postgres_store.h"
#include "service/sqlite_store.h"

namespace step_service {
namespace {

// One counter per fault, indexed by the enumerator's value; kStoreFaults lists all five
// enumerators in declaration order, so values 0 to 4 each have a slot.
std::atomic<uint64_t> faults[std::size(kStoreFaults)];

}  // namespace

void CountStoreFault(StoreFault fault) {
  faults[static_cast<size_t>(fault)].fetch_add(1, std::memory_order_relaxed);
}

uint64_t StoreFaults(StoreFault fault) {
  return faults[static_cast<size_t>(fault)].load(std::memory_order_relaxed);
}

const char* StoreFaultName(StoreFault fault) {
  switch (fault) {
    case StoreFault::kLost:
      return "lost";
    case StoreFault::kReadOnly:
      return "read_only";
    case StoreFault::kTimedOut:
      return "timed_out";
    case StoreFault::kUnconfirmed:
      return "unconfirmed";
    case StoreFault::kFailed:
      break;
  }
  // kFailed, and any value outside the enumeration, gets this name.
  return "failed";
}

bool IsKnownSchemaVersion(int version) {
  if (version >= 1 && version <= kSchemaVersion) return true;
  std::fprintf(stderr, "store: schema version %d is not one this release knows (1 to %d)%s\n",
               version, kSchemaVersion,
               version > kSchemaVersion ? "; it was made by a newer release" : "");
  return false;
}

std::unique_ptr<AccountStore> AccountStore::Open(const std::string& location,
                                                 const OpenOptions& options) {
  for (const char* scheme : {"postgresql://", "postgres://"}) {
    if (location.rfind(scheme, 0) == 0) return OpenPostgresStore(location);
  }
  return OpenSqliteStore(location, options);
}

}  // namespace step_service
