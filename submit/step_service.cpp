#include "submit/step_service.h"

#include "submit/submit_testing.h"

namespace {

constexpr std::uint32_t kSubmissionDeadlineMs = 60000;

SubmitTestSettings testSettings;

}  // namespace

Text StepServiceHost() {
  return testSettings.host.empty() ? Text(STEP_SERVICE_HOST) : testSettings.host;
}

Text StepServiceUrlPrefix() { return "https://" + StepServiceHost() + "/api/mi?user="; }

std::uint32_t SubmissionDeadlineMs() {
  return testSettings.deadlineMs != 0 ? testSettings.deadlineMs : kSubmissionDeadlineMs;
}

void SetSubmitTestSettings(const SubmitTestSettings& settings) { testSettings = settings; }
