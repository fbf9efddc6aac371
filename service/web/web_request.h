#pragma once

#include <string>

namespace step_service {

// What the pages and the history API read of a request.
struct WebRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string host;    // the Host header
  std::string origin;  // Origin, Referer and Sec-Fetch-Site: where a request came from
  std::string referer;
  std::string fetchSite;
  std::string contentType;
  std::string cookie;  // the Cookie header
  std::string body;
  std::string source;  // the client's address, for the back-off
};

}  // namespace step_service
