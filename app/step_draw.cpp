#include "app/step_draw.h"

int DrawStepCount(const Text& low, const Text& high) {
  SeedRandom();
  return RandomInRange(TextToInt(low), TextToInt(high));
}
