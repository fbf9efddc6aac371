// The certificate authorities we trust ourselves, besides the user's: the step service's (by
// default the one the build names, STEP_SERVICE_CA, carried inside the program) and any added
// for tests. They never enter the user's certificate stores.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <optional>
#include <string>
#include <vector>

bool HaveOwnAuthorities();

// The bytes of host when it is an IPv4 (4) or IPv6 (16) address; nullopt for a name.
std::optional<std::vector<BYTE>> IpAddressOf(const std::u16string& host);

// Whether chain's end certificate chains up to one of our authorities alone (a chain engine
// whose only root is that authority), and is valid for host as a TLS server: a name among its
// DNS names, an IP address among its IP addresses.
bool ChainEndsInOwnAuthority(PCCERT_CHAIN_CONTEXT chain, const std::u16string& host);
