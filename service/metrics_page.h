#pragma once

#include <string>

#include "service/connection.h"
#include "service/hash_pool.h"
#include "service/metrics.h"
#include "service/rate_limiter.h"

namespace step_service {

// What the service's /metrics page reads.
struct MetricsSources {
  const RequestMetrics& requests;
  HashPool& hashPool;
  const Connections& connections;
  RateLimiter& limiter;  // the back-off locks in force, counted in the store at each scrape
};

// The page in Prometheus' text exposition format: requests by route and outcome and their
// latency, the password-hash queue, connections, store faults by kind, back-off locks in force
// (left out while the store cannot count them) and the build's version.
std::string RenderMetricsPage(const MetricsSources& sources);

}  // namespace step_service
