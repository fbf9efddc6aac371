// Which step service the program talks to: the user's choice in service.ini beside user.ini, else
// the one an administrator set for every user of the computer (a service.ini of its own), else
// the one the program was built for. The window, --submit, --all and the scheduled run all use
// the one in force.
#pragma once

#include <optional>
#include <string>

#include "text/text.h"

// service.ini: one section of an address and, when the service has an authority of its own, the
// name of the file (beside service.ini) that holds that authority's certificate.
extern const Text kServiceSection;       // 步数服务
extern const Text kServiceAddressKey;    // 地址
extern const Text kServiceAuthorityKey;  // 证书

// DataDirectory + "\service.ini" and the authority copied beside it, "\service.pem".
Text UserServicePath();
Text UserServiceAuthorityPath();

// The host[:port] of address "https://HOST[:PORT]" (a trailing "/" allowed, an IPv6 address in
// brackets); none, with *problem saying why (one GBK sentence), for anything else: another
// scheme, a path, a query, user name, a bad port.
std::optional<Text> ServiceHostOf(const Text& address, Text* problem);

enum class ServiceOrigin { user, system, builtIn };

struct ServiceSetting {
  ServiceOrigin origin = ServiceOrigin::builtIn;
  Text host;              // host[:port]
  Text file;              // the service.ini it came from; empty for the built-in one
  Text authorityFile;     // the certificate file it trusts besides the system's; empty: none
  std::string authority;  // that file's PEM text
  Text skipped;           // why a service.ini before it was passed over; empty: none was
};

// The setting in force now. A service.ini whose address cannot be used, or whose authority file
// is missing or holds no certificate, is passed over (skipped says why).
ServiceSetting ServiceInForce();

// Aims the step service's requests at setting (its host and authority; the built-in one's are
// the build's own).
void UseService(const ServiceSetting& setting);
