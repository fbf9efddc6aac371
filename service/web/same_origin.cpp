/*
 * Decides from the Origin, Referer, Sec-Fetch-Site and Host headers whether a request may come
 * from another site. IsNotCrossSite refuses only on a contrary sign, while IsSameOrigin builds on
 * it and also needs one positive sign.
 */
#include "service/web/same_origin.h"

#include <string_view>

namespace step_service {
namespace {

std::string OwnOrigin(const WebRequest& request) { return "https://" + request.host; }

// The origin part of an absolute URL (scheme://host[:port]), or the text itself.
std::string_view OriginOf(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return url;
  return url.substr(0, url.find('/', scheme + 3));
}

}  // namespace

bool IsNotCrossSite(const WebRequest& request) {
  if (!request.fetchSite.empty() && request.fetchSite != "same-origin" &&
      request.fetchSite != "none") {
    return false;
  }
  if (!request.origin.empty() && request.origin != "null" && request.origin != OwnOrigin(request)) {
    return false;
  }
  return request.referer.empty() || OriginOf(request.referer) == OwnOrigin(request);
}

bool IsSameOrigin(const WebRequest& request) {
  if (request.host.empty() || !IsNotCrossSite(request)) return false;
  return request.origin == OwnOrigin(request) || request.fetchSite == "same-origin" ||
         (!request.referer.empty() && OriginOf(request.referer) == OwnOrigin(request));
}

}  // namespace step_service
