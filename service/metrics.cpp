/*
 * Implements the lock-free histogram and per-route request counters, and writes them as Prometheus
 * text lines. Writers only add to relaxed atomics, and Render reads each atomic on its own, so one
 * scrape is not one snapshot across buckets, sum and counts.
 */
#include "service/metrics.h"

#include <cstdio>

namespace step_service {

void Histogram::Observe(std::chrono::steady_clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  size_t bucket = 0;
  while (bucket < kBounds.size() && seconds > kBounds[bucket]) ++bucket;
  buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  // The sum is kept in whole microseconds, so parts under a microsecond are dropped; Render
  // divides by 1e6 to get seconds back.
  sumMicroseconds_.fetch_add(
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()),
      std::memory_order_relaxed);
}

void Histogram::Render(std::string& out, std::string_view name, std::string_view labels) const {
  const std::string prefix = labels.empty() ? std::string() : std::string(labels) + ",";
  uint64_t cumulative = 0;
  char bound[32];
  for (size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
    // The running total makes each bucket count everything at or under its bound, as the format
    // requires. After the +Inf bucket it equals every observation, which is why _count reuses it.
    cumulative += buckets_[bucket].load(std::memory_order_relaxed);
    if (bucket < kBounds.size()) {
      std::snprintf(bound, sizeof bound, "%g", kBounds[bucket]);
    } else {
      std::snprintf(bound, sizeof bound, "+Inf");
    }
    RenderSample(out, std::string(name) + "_bucket", prefix + "le=\"" + bound + "\"",
                 static_cast<double>(cumulative));
  }
  RenderSample(out, std::string(name) + "_sum", labels,
               static_cast<double>(sumMicroseconds_.load(std::memory_order_relaxed)) / 1e6);
  RenderSample(out, std::string(name) + "_count", labels, static_cast<double>(cumulative));
}

const char* RouteKindName(RouteKind kind) {
  switch (kind) {
    case RouteKind::kSubmission:
      return "submission";
    case RouteKind::kPages:
      return "pages";
    case RouteKind::kHealth:
      return "health";
    case RouteKind::kOther:
      // Falls through to the shared return, which also names any value outside the enumerators.
      break;
  }
  return "other";
}

void RequestMetrics::Count(RouteKind kind, Outcome outcome,
                           std::chrono::steady_clock::duration took) {
  const size_t row = static_cast<size_t>(kind);
  // Counts are one flat row per kind, kOutcomeCount wide; e.g. kPages (1) with outcome 2 sits at
  // index kOutcomeCount + 2.
  counts_[row * kOutcomeCount + static_cast<size_t>(outcome)].fetch_add(1,
                                                                        std::memory_order_relaxed);
  durations_[row].Observe(took);
}

void RequestMetrics::Render(std::string& out) const {
  RenderHeader(out, "step_service_requests_total", "counter",
               "Requests answered, by route and outcome.");
  for (const RouteKind kind : kRouteKinds) {
    for (size_t outcome = 0; outcome < kOutcomeCount; ++outcome) {
      const uint64_t count = counts_[static_cast<size_t>(kind) * kOutcomeCount + outcome].load(
          std::memory_order_relaxed);
      // Unseen pairs are skipped, so the counter lists only pairs seen so far. The histograms
      // below are written for every kind, even empty ones.
      if (count == 0) continue;
      RenderSample(out, "step_service_requests_total",
                   std::string("route=\"") + RouteKindName(kind) + "\",outcome=\"" +
                       OutcomeName(static_cast<Outcome>(outcome)) + "\"",
                   static_cast<double>(count));
    }
  }
  RenderHeader(out, "step_service_request_duration_seconds", "histogram",
               "Time from a request's first byte to its reply, by route.");
  for (const RouteKind kind : kRouteKinds) {
    durations_[static_cast<size_t>(kind)].Render(
        out, "step_service_request_duration_seconds",
        std::string("route=\"") + RouteKindName(kind) + "\"");
  }
}

void RenderHeader(std::string& out, std::string_view name, std::string_view type,
                  std::string_view help) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

void RenderSample(std::string& out, std::string_view name, std::string_view labels, double value) {
  char number[32];
  // %.17g prints enough digits for any double to read back exactly.
  std::snprintf(number, sizeof number, "%.17g", value);
  out.append(name);
  if (!labels.empty()) out.append("{").append(labels).append("}");
  out.append(" ").append(number).append("\n");
}

}  // namespace step_service
