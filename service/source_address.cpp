/*
 * Turns client addresses into the keys the back-off counts under, and picks the client's address
 * from the peer itself or from a trusted proxy's X-Forwarded-For list.
 */
#include "service/source_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace step_service {

std::string SourceKey(std::string_view address) {
  const std::string text(address);
  in6_addr v6{};
  // Anything inet_pton does not read as IPv6 comes back unchanged, and that includes a dotted IPv4
  // address.
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return text;
  char printed[INET6_ADDRSTRLEN] = {};
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    in_addr v4{};
    std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
    return inet_ntop(AF_INET, &v4, printed, sizeof printed) ? printed : text;
  }
  // Zeroing the interface half keeps only the network, so 2001:db8:0:0:1:2:3:4 becomes
  // "2001:db8::/64".
  std::memset(v6.s6_addr + 8, 0, 8);
  return inet_ntop(AF_INET6, &v6, printed, sizeof printed) ? std::string(printed) + "/64" : text;
}

std::string ClientAddress(std::string_view peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  // The peer must match a listed entry exactly as text.
  if (std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end()) {
    return std::string(peer);
  }
  // The last element that is not empty (a list may hold empty ones, RFC 9110 5.6.1).
  while (!forwardedFor.empty()) {
    const size_t comma = forwardedFor.rfind(',');
    const size_t start = comma == std::string_view::npos ? 0 : comma + 1;
    std::string_view last = forwardedFor.substr(start);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    if (!last.empty()) return std::string(last);
    forwardedFor = forwardedFor.substr(0, start == 0 ? 0 : comma);
  }
  // A list made only of empty elements falls back to the peer.
  return std::string(peer);
}

}  // namespace step_service
