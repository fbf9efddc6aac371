// One request to the step service in force and what came back.
#pragma once

#include <cstdint>

#include "text/text.h"
#include "web/web_request.h"

struct ServiceReply {
  Text body;                      // the reply's body, UTF-8 converted to GBK; empty when none
  int status = 0;                 // its HTTP status; 0 when there was none
  std::uint32_t failure = 0;      // the internet client's error code when no whole reply came
  ServerCertificate certificate;  // what the service's server showed, trusted or not
};

// Sends request (method, body, header lines, cookies; what it receives besides is this call's)
// to StepServiceAddress() + path (path from its "/" on), ended with the deadline of a
// submission at the latest.
ServiceReply AskStepService(const Text& path, WebRequestOptions request = {});
