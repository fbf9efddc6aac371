// Where step counts are sent, and how long one submission may take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "text/text.h"

// The step service the program was built to call, host[:port] (STEP_SERVICE_HOST).
Text BuiltInStepServiceHost();

// Aims every request to the step service from now on at host[:port], trusting besides the
// system's certificate authorities those of the PEM text authorityPem (empty: none).
void UseStepService(const Text& host, const std::string& authorityPem);

// Aims them at the built-in service again, trusting the authority the program was built with.
void UseBuiltInStepService();

// The step-service host requests go to now, host[:port]; the built-in one until UseStepService.
Text StepServiceHost();

// "https://" + StepServiceHost().
Text StepServiceAddress();

// The longest one submission may take, connect to last reply byte: one minute.
std::uint32_t SubmissionDeadlineMs();
