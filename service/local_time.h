#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace step_service {

// The present moment on the server's local clock, in the two forms the store keeps.
struct LocalStamp {
  std::string day;        // YYYY-MM-DD
  std::string timestamp;  // YYYY-MM-DDTHH:MM:SS+hhmm
};

LocalStamp LocalStampNow();

// `time` in milliseconds since the Unix epoch, as the store keeps times.
int64_t EpochMilliseconds(std::chrono::system_clock::time_point time);

}  // namespace step_service
