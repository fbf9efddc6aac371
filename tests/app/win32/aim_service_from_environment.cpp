// Linked into update-steps-aimed, the program itself for the tests under Wine: before main runs,
// STEP_SERVICE_TEST_HOST (host:port) takes the place of the built-in step service, so that a test
// can aim the program at a step service of its own on loopback.
#include <cstdlib>

#include "submit/submit_testing.h"

namespace {

const bool aimed = [] {
  const char* host = std::getenv("STEP_SERVICE_TEST_HOST");
  if (host && *host) SetSubmitTestSettings({.host = host});
  return true;
}();

}  // namespace
