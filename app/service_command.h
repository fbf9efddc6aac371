// update-steps --service: shows, sets or clears the user's choice of step service.
#pragma once

#include <optional>

#include "app/command_result.h"
#include "text/text.h"

// No address: what is in force and where it came from. "default": the user's service.ini and its
// authority removed, the system-wide or built-in service in force again. Otherwise the address
// (https://HOST[:PORT]) is checked first (GET /healthz over verified TLS, trusting the system's
// authorities and, with trustFile, the certificates of that PEM file) and only then stored,
// under the settings lock, with the certificates copied beside it; the service is then in force
// for this process too. Refused, changing nothing: a bad address or trust file (status 2), an
// unreachable or untrusted service (status 1: the reason, and for a certificate its subject and
// SHA-256 fingerprint).
CommandResult RunServiceCommand(const std::optional<Text>& address,
                                const std::optional<Text>& trustFile);
