// The random step count of the 随机 button, shared with the command line's draw.
#pragma once

#include <optional>

#include "text/text.h"

// The most steps the service records for a day; the window warns about a range above it.
inline constexpr int kHighestSteps = 98800;

// text as a whole number from 0 to limit in plain digits (no sign, no blanks); none otherwise.
std::optional<int> WholeNumber(const Text& text, int limit = kHighestSteps);

// A count drawn uniformly from the two range texts as the range boxes hold them: each read by
// TextToInt (no digits: 0), negative bounds count as 0 and swapped bounds are put in order.
// Seeds the random source from the clock first, so two draws in a row differ.
int DrawStepCount(const Text& low, const Text& high);
