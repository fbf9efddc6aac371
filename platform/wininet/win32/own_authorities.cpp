#include "platform/wininet/win32/own_authorities.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/wininet/wininet_testing.h"
#include "step_service_ca.h"

namespace {

std::mutex authoritiesMutex;
std::optional<std::string> servicePem;  // nullopt: the build's
std::vector<std::string> testPems;

constexpr char kEndMarker[] = "-----END CERTIFICATE-----";

// Each certificate of a PEM text as a PEM text of its own.
std::vector<std::string> SplitPem(const std::string& pem) {
  std::vector<std::string> certificates;
  std::size_t start = 0;
  for (std::size_t end; (end = pem.find(kEndMarker, start)) != std::string::npos;) {
    end += sizeof kEndMarker - 1;
    certificates.push_back(pem.substr(start, end - start));
    start = end;
  }
  return certificates;
}

// The step service's authority (the build's unless one was set), then the tests' own.
std::vector<std::string> AuthorityPems() {
  std::lock_guard lock(authoritiesMutex);
  std::vector<std::string> pems = SplitPem(servicePem ? *servicePem : kStepServiceCaPem);
  for (const std::string& pem : testPems) {
    for (std::string& certificate : SplitPem(pem)) pems.push_back(std::move(certificate));
  }
  return pems;
}

// Closes a certificate store when the scope ends.
struct StoreCloser {
  void operator()(void* store) const { CertCloseStore(store, 0); }
};
struct EngineCloser {
  void operator()(void* engine) const { CertFreeCertificateChainEngine(engine); }
};
struct ChainFreer {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};

// A store holding the authority certificate of one PEM text; null when it holds none.
std::unique_ptr<void, StoreCloser> AuthorityStore(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr)) {
    return nullptr;
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                            nullptr)) {
    return nullptr;
  }
  std::unique_ptr<void, StoreCloser> store(
      CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!store || !CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), size,
                                                  CERT_STORE_ADD_ALWAYS, nullptr)) {
    return nullptr;
  }
  return store;
}

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// Whether the certificate names address (4 or 16 bytes) among the IP addresses of its
// alternative names.
bool NamesIpAddress(PCCERT_CONTEXT certificate, const std::vector<BYTE>& address) {
  const CERT_INFO* info = certificate->pCertInfo;
  PCERT_EXTENSION names =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  if (!names) return false;
  CERT_ALT_NAME_INFO* decoded = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, names->Value.pbData,
                           names->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded,
                           &size)) {
    return false;
  }
  std::unique_ptr<void, LocalFreer> owned(decoded);
  for (DWORD i = 0; i < decoded->cAltEntry; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = decoded->rgAltEntry[i];
    if (entry.dwAltNameChoice != CERT_ALT_NAME_IP_ADDRESS) continue;
    const CRYPT_DATA_BLOB& ip = entry.IPAddress;
    if (ip.cbData == address.size() && std::equal(address.begin(), address.end(), ip.pbData)) {
      return true;
    }
  }
  return false;
}

bool ChainsUpTo(const std::string& authorityPem, PCCERT_CONTEXT server,
                const std::u16string& host) {
  std::unique_ptr<void, StoreCloser> root = AuthorityStore(authorityPem);
  if (!root) return false;
  CERT_CHAIN_ENGINE_CONFIG config = {};
  // The layout that brought the exclusive root (Windows 7), without the later exclusive flags:
  // Wine takes no other.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
  config.hExclusiveRoot = root.get();
  HCERTCHAINENGINE rawEngine = nullptr;
  if (!CertCreateCertificateChainEngine(&config, &rawEngine)) return false;
  std::unique_ptr<void, EngineCloser> engine(rawEngine);

  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT rawChain = nullptr;
  // The server's own store carries the intermediates it sent.
  if (!CertGetCertificateChain(rawEngine, server, nullptr, server->hCertStore, &para, 0, nullptr,
                               &rawChain)) {
    return false;
  }
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer> chain(rawChain);
  // The whole chain must hold up; only revocation stays unknown, since our authority publishes
  // no revocation lists. (Wine's SSL policy below lets a partial chain pass.)
  constexpr DWORD kRevocationUnknown =
      CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
  if ((rawChain->TrustStatus.dwErrorStatus & ~kRevocationUnknown) != CERT_TRUST_NO_ERROR) {
    return false;
  }

  // Wine's SSL policy matches a name against the certificate's DNS names only: an IP address is
  // matched here against its IP addresses, and the policy checks the rest.
  const std::optional<std::vector<BYTE>> ip = IpAddressOf(host);
  if (ip && !NamesIpAddress(server, *ip)) return false;
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName =
      ip ? nullptr : const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(host.c_str()));
  CERT_CHAIN_POLICY_PARA policy = {};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status = {};
  status.cbSize = sizeof status;
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, rawChain, &policy, &status) &&
         status.dwError == 0;
}

}  // namespace

std::optional<std::vector<BYTE>> IpAddressOf(const std::u16string& host) {
  const auto* text = reinterpret_cast<const wchar_t*>(host.c_str());
  std::vector<BYTE> address(16);
  if (InetPtonW(AF_INET, text, address.data()) == 1) {
    address.resize(4);
    return address;
  }
  if (InetPtonW(AF_INET6, text, address.data()) == 1) return address;
  return std::nullopt;
}

bool HaveOwnAuthorities() { return !AuthorityPems().empty(); }

bool ChainEndsInOwnAuthority(PCCERT_CHAIN_CONTEXT chain, const std::u16string& host) {
  if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) return false;
  PCCERT_CONTEXT server = chain->rgpChain[0]->rgpElement[0]->pCertContext;
  for (const std::string& pem : AuthorityPems()) {
    if (ChainsUpTo(pem, server, host)) return true;
  }
  return false;
}

void TrustServiceAuthority(const std::optional<std::string>& pem) {
  std::lock_guard lock(authoritiesMutex);
  servicePem = pem;
}

void SetWininetTestSettings(const WininetTestSettings& settings) {
  std::vector<std::string> pems;
  for (const std::string& file : settings.authorityFiles) {
    std::ifstream in(file, std::ios::binary);
    pems.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::lock_guard lock(authoritiesMutex);
  testPems = std::move(pems);
}
