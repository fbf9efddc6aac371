// The random step count of the 随机 button, shared with the command line's draw.
#pragma once

#include "text/text.h"

// A count drawn uniformly from the two range texts as the range boxes hold them: each read by
// TextToInt (no digits: 0), negative bounds count as 0 and swapped bounds are put in order.
// Seeds the random source from the clock first, so two draws in a row differ.
int DrawStepCount(const Text& low, const Text& high);
