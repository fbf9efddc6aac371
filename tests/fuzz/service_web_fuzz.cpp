// The front door's readers of outside bytes on arbitrary input: a form's body, a JSON body, a
// Cookie header and the headers that say where a request came from. No crash, and whatever they
// accept keeps its promises (values within the length limit, well-formed UTF-8).
#include <cstdlib>
#include <string_view>

#include "service/query.h"
#include "service/utf8.h"
#include "service/web/cookies.h"
#include "service/web/json_fields.h"
#include "service/web/same_origin.h"

namespace {

void CheckFields(const step_service::FormFields& fields) {
  for (const auto& [name, value] : fields) {
    if (value.size() > step_service::kMaxParameterBytes || !step_service::IsValidUtf8(name) ||
        !step_service::IsValidUtf8(value)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  step_service::FormFields fields;
  if (step_service::ParseForm(bytes, fields) == step_service::QueryFault::kNone) {
    CheckFields(fields);
  }
  if (step_service::ParseJsonStrings(bytes, fields)) CheckFields(fields);
  const std::string_view value = step_service::CookieValue(bytes, step_service::kSessionCookie);
  if (value.data() != nullptr && !value.empty() &&
      (value.data() < bytes.data() || value.data() + value.size() > bytes.data() + bytes.size())) {
    std::abort();
  }
  // The input split in four: host, origin, referer, fetch site.
  step_service::WebRequest request;
  std::string* parts[] = {&request.host, &request.origin, &request.referer, &request.fetchSite};
  size_t start = 0;
  for (std::string* part : parts) {
    const size_t end = std::min(bytes.size(), start + bytes.size() / 4 + 1);
    *part = bytes.substr(start, end - start);
    start = end;
  }
  if (step_service::IsSameOrigin(request) && !step_service::IsNotCrossSite(request)) std::abort();
  return 0;
}
