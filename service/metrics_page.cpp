/*
 * Builds the /metrics page by appending, in a fixed order, the request metrics, the hash pool's
 * queue figures, the connection counts, store faults by kind, the back-off lock count and the
 * build version. Each source is read at call time; the queue depth takes the pool's lock, and the
 * lock count is a store call.
 */
#include "service/metrics_page.h"

namespace step_service {
namespace {

// Writes one HELP/TYPE header and one unlabelled sample, for metrics with a single value.
void Single(std::string& out, const char* name, const char* type, const char* help, double value) {
  RenderHeader(out, name, type, help);
  RenderSample(out, name, "", value);
}

}  // namespace

std::string RenderMetricsPage(const MetricsSources& sources) {
  std::string out;
  sources.requests.Render(out);

  Single(out, "step_service_hash_queue_depth", "gauge",
         "Password checks waiting for a hashing thread.",
         static_cast<double>(sources.hashPool.Queued()));
  RenderHeader(out, "step_service_hash_queue_wait_seconds", "histogram",
               "Time password checks waited for a hashing thread.");
  sources.hashPool.Waits().Render(out, "step_service_hash_queue_wait_seconds", "");
  Single(out, "step_service_hash_queue_shed_total", "counter",
         "Password checks refused with 503 because the queue held more than a second of work.",
         static_cast<double>(sources.hashPool.Shed()));

  Single(out, "step_service_connections_open", "gauge", "Client connections open.",
         static_cast<double>(sources.connections.Open()));
  Single(out, "step_service_connections_refused_total", "counter",
         "Client connections closed at once because the others were at the cap.",
         static_cast<double>(sources.connections.Refused()));

  RenderHeader(out, "step_service_store_errors_total", "counter",
               "Store calls that failed, by kind: lost (connection lost or not made), read_only "
               "(a standby answered), timed_out (no answer within the deadline), unconfirmed (a "
               "commit the synchronous standby did not confirm), failed (anything else).");
  // Each fault kind is written, zero or not, so every kind's series is present from the first
  // scrape.
  for (const StoreFault fault : kStoreFaults) {
    RenderSample(out, "step_service_store_errors_total",
                 std::string("kind=\"") + StoreFaultName(fault) + "\"",
                 static_cast<double>(StoreFaults(fault)));
  }

  int64_t locks = 0;
  // When the store cannot answer, the whole metric, header included, is left out rather than shown
  // as zero.
  if (sources.limiter.LocksInForce(RateLimiter::Clock::now(), locks) == StoreResult::kDone) {
    Single(out, "step_service_backoff_locks", "gauge",
           "Account-and-source pairs and sources refused by the back-off now.",
           static_cast<double>(locks));
  }

  RenderHeader(out, "step_service_build_info", "gauge", "The running build's version.");
  // STEP_SERVICE_VERSION is joined to the label text by literal concatenation, so it must be a
  // string-literal macro; the sample's value is always 1.
  RenderSample(out, "step_service_build_info", "version=\"" STEP_SERVICE_VERSION "\"", 1);
  return out;
}

}  // namespace step_service
