/*
 * Checks plain-digit step texts and draws a seeded random count between range texts.
 */
#include "app/step_draw.h"

#include <algorithm>

std::optional<int> WholeNumber(const Text& text, int limit) {
  // Nine digits at most (999999999) still fit in an int.
  const bool digits =
      !text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || TextToInt(text) > limit) return std::nullopt;
  return TextToInt(text);
}

int DrawStepCount(const Text& low, const Text& high) {
  SeedRandom();
  return RandomInRange(TextToInt(low), TextToInt(high));
}
