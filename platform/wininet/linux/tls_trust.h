// Which certificate authorities a secure request trusts besides the system's, and what the
// server showed.
#pragma once

#include <curl/curl.h>

#include "platform/wininet/wininet.h"

// Makes the easy handle trust the system's authorities, the step service's own
// (TrustServiceAuthority, else the build-time file) and any added for tests, and write the end
// certificate each handshake's server shows into *seen, trusted or not. *seen must outlive the
// transfer.
void ApplyTrustedAuthorities(CURL* easy, ServerCertificate* seen);
