/*
 * Holds which step service requests go to: a host chosen by UseStepService, else the test
 * settings' host, else STEP_SERVICE_HOST. The deadline likewise takes the test value unless that
 * value is 0.
 */
#include "submit/step_service.h"

#include "platform/wininet/wininet.h"
#include "submit/submit_testing.h"

namespace {

constexpr std::uint32_t kSubmissionDeadlineMs = 60000;

SubmitTestSettings testSettings;
// UseStepService sets this and UseBuiltInStepService clears it, and each also changes the trusted
// authority.
std::optional<Text> chosenHost;  // none: the built-in one

}  // namespace

Text BuiltInStepServiceHost() {
  return testSettings.host.empty() ? Text(STEP_SERVICE_HOST) : testSettings.host;
}

void UseStepService(const Text& host, const std::string& authorityPem) {
  chosenHost = host;
  TrustServiceAuthority(authorityPem);
}

void UseBuiltInStepService() {
  chosenHost.reset();
  TrustServiceAuthority(std::nullopt);
}

Text StepServiceHost() { return chosenHost.value_or(BuiltInStepServiceHost()); }

Text StepServiceAddress() { return "https://" + StepServiceHost(); }

std::uint32_t SubmissionDeadlineMs() {
  return testSettings.deadlineMs != 0 ? testSettings.deadlineMs : kSubmissionDeadlineMs;
}

void SetSubmitTestSettings(const SubmitTestSettings& settings) { testSettings = settings; }
