/*
 * Gives the tick count as milliseconds on the steady clock, cut to 32 bits, and sleeps through the
 * standard thread library.
 */
#include "platform/clock/clock.h"

#include <chrono>
#include <thread>

std::uint32_t GetTickCount() {
  auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
