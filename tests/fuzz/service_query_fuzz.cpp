// The step service's parsing of what a client sends, on arbitrary bytes: no crash, and whatever
// it accepts keeps its promises (query values within the length limit, step counts within range;
// a target's path for the log and an absolute-form target's authority without query or user name
// and password; a forwarded-for address one list element).
#include <cstdlib>
#include <string_view>

#include "service/query.h"
#include "service/routes.h"
#include "service/source_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const step_service::SubmissionQuery query = step_service::ParseSubmissionQuery(raw);
  if (query.fault == step_service::QueryFault::kNone) {
    for (const auto* value : {&query.user, &query.password, &query.step}) {
      if (*value && (*value)->size() > step_service::kMaxParameterBytes) std::abort();
    }
    if (query.step) {
      std::optional<int> steps = step_service::ParseStepCount(*query.step);
      if (steps && (*steps < 0 || *steps > step_service::kMaxSteps)) std::abort();
    }
  }
  step_service::ParseStepCount(raw);

  const std::string_view path = step_service::PathOf(raw);
  if (path.find('?') != std::string_view::npos) std::abort();
  if (!raw.starts_with('/') && path.find('@') != std::string_view::npos) std::abort();
  step_service::RouteRequest("GET", raw);
  if (const auto absolute = step_service::ReadAbsoluteForm(raw)) {
    if (!absolute->target.starts_with('/') || absolute->authority.find('@') != std::string::npos) {
      std::abort();
    }
  }

  const std::string client = step_service::ClientAddress("proxy", raw, {"proxy"});
  if (client.find(',') != std::string::npos || client.starts_with(' ') || client.ends_with(' ')) {
    std::abort();
  }
  return 0;
}
