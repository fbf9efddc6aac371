#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/replies.h"

namespace step_service {

// Counts of observations at or under fixed bounds, in seconds, and their sum: a Prometheus
// histogram. Thread-safe without a lock.
class Histogram {
 public:
  // Upper bounds of the buckets, in seconds; the last bucket (+Inf) is implied.
  static constexpr std::array<double, 11> kBounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                     0.5,   1,    2,     5,    10};

  void Observe(std::chrono::steady_clock::duration took);

  // Appends the histogram `name` with `labels` (e.g. `route="submission"`, or empty) in the
  // text exposition format: cumulative buckets, then _sum and _count.
  void Render(std::string& out, std::string_view name, std::string_view labels) const;

 private:
  std::array<std::atomic<uint64_t>, kBounds.size() + 1> buckets_{};
  std::atomic<uint64_t> sumMicroseconds_{0};
};

// The kinds of request the metrics tell apart.
enum class RouteKind { kSubmission, kPages, kHealth, kOther };
inline constexpr RouteKind kRouteKinds[] = {RouteKind::kSubmission, RouteKind::kPages,
                                            RouteKind::kHealth, RouteKind::kOther};
const char* RouteKindName(RouteKind kind);

// Requests answered, by kind and outcome, and their durations by kind. Thread-safe.
class RequestMetrics {
 public:
  void Count(RouteKind kind, Outcome outcome, std::chrono::steady_clock::duration took);

  // Appends step_service_requests_total (the pairs seen so far) and
  // step_service_request_duration_seconds.
  void Render(std::string& out) const;

 private:
  static constexpr size_t kKinds = std::size(kRouteKinds);
  std::array<std::atomic<uint64_t>, kKinds * kOutcomeCount> counts_{};
  std::array<Histogram, kKinds> durations_;
};

// Appends a metric's HELP and TYPE lines.
void RenderHeader(std::string& out, std::string_view name, std::string_view type,
                  std::string_view help);
// Appends one sample line: NAME{LABELS} VALUE.
void RenderSample(std::string& out, std::string_view name, std::string_view labels, double value);

}  // namespace step_service
