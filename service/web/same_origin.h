#pragma once

#include "service/web/web_request.h"

namespace step_service {

// True when a state-changing request evidently comes from this service's own pages: its Origin
// (or, without one, its Referer) is https:// and the request's Host, or the browser says so in
// Sec-Fetch-Site. Under Referrer-Policy: no-referrer browsers send a form's Origin as "null"
// and no Referer, so Sec-Fetch-Site is what they offer then. Any sign of another site refuses.
bool IsSameOrigin(const WebRequest& request);

// True when nothing in the request says it comes from a page of another site. Clients that are
// not browsers send none of these headers.
bool IsNotCrossSite(const WebRequest& request);

}  // namespace step_service
