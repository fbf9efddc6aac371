/*
 * Formats the current local time into the store's two text forms, and converts time points to Unix
 * epoch milliseconds.
 */
#include "service/local_time.h"

#include <ctime>

namespace step_service {

LocalStamp LocalStampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills a caller-owned tm, so calls made at once don't share one static result.
  localtime_r(&now, &local);
  char day[16];
  char timestamp[40];
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  std::strftime(timestamp, sizeof timestamp, "%Y-%m-%dT%H:%M:%S%z", &local);
  return {day, timestamp};
}

int64_t EpochMilliseconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace step_service
