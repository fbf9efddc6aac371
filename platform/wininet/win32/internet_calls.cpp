#include "platform/wininet/win32/internet_calls.h"

#include <windows.h>

#include <bcrypt.h>
#include <wininet.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "platform/wininet/win32/own_authorities.h"

namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The failures through which a server we might trust ourselves shows: unknown authority, or
// (first, as Wine reports it) revocation that cannot be checked for an authority without lists.
bool IsUntrustedAuthority(DWORD error) {
  return error == ERROR_INTERNET_INVALID_CA || error == ERROR_INTERNET_SEC_CERT_REV_FAILED;
}

// The checks only our own verification may stand in for.
constexpr DWORD kSkippedChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_REVOCATION |
                                 SECURITY_FLAG_IGNORE_CERT_CN_INVALID;

// Hosts a request of ours asked WinINet to skip those checks for. WinINet (Wine's, at least)
// remembers that for the server and skips them on its later connections too, whatever they
// show: before anything of ours goes to such a host, its chain is verified by us again.
std::mutex skippedMutex;
std::set<std::u16string> hostsWithSkippedChecks;

bool ChecksMayBeSkipped(const std::u16string& host) {
  std::lock_guard lock(skippedMutex);
  return hostsWithSkippedChecks.count(host) != 0;
}

struct ChainFreer {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer>;

// The chain the server presented on this request; null when WinINet has none to give.
Chain PresentedChain(HINTERNET request) {
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  DWORD size = sizeof chain;
  if (!InternetQueryOptionW(request, INTERNET_OPTION_SERVER_CERT_CHAIN_CONTEXT, &chain, &size)) {
    return nullptr;
  }
  return Chain(chain);
}

// Lets WinINet pass the checks that only our own verification can make: the authority, its
// revocation lists (it publishes none) and, for a host that is an IP address, the name (WinINet
// under Wine matches none; ChainEndsInOwnAuthority matches it).
void AcceptOwnAuthority(HINTERNET request, const std::u16string& host) {
  DWORD flags = 0;
  DWORD size = sizeof flags;
  InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &size);
  flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_REVOCATION;
  if (IpAddressOf(host)) flags |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
  {
    std::lock_guard lock(skippedMutex);
    hostsWithSkippedChecks.insert(host);
  }
  InternetSetOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
}

// The chain the server shows to a request that carries nothing of ours (HEAD /, no cookies), its
// authority and name left for us to check; null when no connection stood.
Chain ProbedChain(HINTERNET connection, const std::u16string& host) {
  HINTERNET probe = HttpOpenRequestW(
      connection, L"HEAD", L"/", L"HTTP/1.1", nullptr, nullptr,
      INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI,
      0);
  if (!probe) return nullptr;
  AcceptOwnAuthority(probe, host);
  Chain chain = HttpSendRequestW(probe, nullptr, 0, nullptr, 0) ? PresentedChain(probe) : nullptr;
  InternetCloseHandle(probe);
  return chain;
}

// The chain of a handshake refused for its authority. Windows hands it out; Wine only once a
// connection stands, so a probe fetches it: its connection is the one the real request goes out
// on next, where the chain is checked again.
Chain RefusedChain(HINTERNET connection, HINTERNET request, const std::u16string& host) {
  if (Chain chain = PresentedChain(request)) return chain;
  return ProbedChain(connection, host);
}

// Whether WinINet skipped a check on the request's connection that only we may stand in for.
bool SkippedChecks(HINTERNET request) {
  DWORD flags = 0;
  DWORD size = sizeof flags;
  return InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &size) &&
         (flags & kSkippedChecks) != 0;
}

bool IsOurs(const Chain& chain, const std::u16string& host) {
  return chain && ChainEndsInOwnAuthority(chain.get(), host);
}

// The end certificate's subject (most specific part first) and SHA-256 digest, as "AB:01:...".
void Describe(const Chain& chain, HttpExchange* exchange) {
  if (!chain || chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) return;
  PCCERT_CONTEXT end = chain->rgpChain[0]->rgpElement[0]->pCertContext;
  constexpr DWORD kNameForm = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG;
  DWORD length = CertNameToStrW(X509_ASN_ENCODING, &end->pCertInfo->Subject, kNameForm, nullptr, 0);
  std::wstring subject(length, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, &end->pCertInfo->Subject, kNameForm, subject.data(), length);
  subject.resize(subject.empty() ? 0 : length - 1);
  BYTE digest[32];
  DWORD digestLength = sizeof digest;
  if (!CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, end->pbCertEncoded,
                             end->cbCertEncoded, digest, &digestLength)) {
    return;
  }
  std::string hex;
  for (DWORD i = 0; i < digestLength; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
    hex += pair;
  }
  exchange->certificateSubject.assign(subject.begin(), subject.end());
  exchange->certificateSha256 = hex;
}

bool Send(HINTERNET request, const std::u16string& headers, const std::string& body) {
  return HttpSendRequestW(
      request, headers.empty() ? nullptr : Wide(headers), static_cast<DWORD>(headers.size()),
      body.empty() ? nullptr : const_cast<char*>(body.data()), static_cast<DWORD>(body.size()));
}

// The final reply's raw headers; WinINet hands them out as UTF-16, each unit one byte of the wire.
std::string RawHeaders(HINTERNET request) {
  DWORD size = 0;
  HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr);
  if (size == 0) return {};
  std::u16string wide(size / sizeof(wchar_t) + 1, u'\0');
  if (!HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, wide.data(), &size, nullptr)) return {};
  wide.resize(size / sizeof(wchar_t));
  std::string bytes;
  for (char16_t unit : wide) bytes += static_cast<char>(unit & 0xFF);
  return bytes;
}

// Reads the body until its end; the error code when a read fails or the body outgrows the
// limit, else 0.
DWORD ReadBody(HINTERNET request, std::size_t bodyLimit, std::string* body) {
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &got)) return GetLastError();
    if (got == 0) return 0;
    std::size_t room = bodyLimit - body->size();
    body->append(buffer, got < room ? got : room);
    if (got > room) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
  }
}

}  // namespace

InternetHandle OpenInternet(const std::u16string& agent, std::uint32_t accessType,
                            const std::u16string* proxy, const std::u16string* bypass) {
  return InternetOpenW(Wide(agent), accessType, proxy ? Wide(*proxy) : nullptr,
                       bypass ? Wide(*bypass) : nullptr, 0);
}

InternetHandle ConnectInternet(InternetHandle internet, const std::u16string& host,
                               std::uint16_t port, std::uint32_t service) {
  return InternetConnectW(internet, Wide(host), port, nullptr, nullptr, service, 0, 0);
}

InternetHandle OpenHttpRequest(InternetHandle connection, const std::u16string& verb,
                               const std::u16string& objectName, std::uint32_t flags) {
  return HttpOpenRequestW(connection, Wide(verb), Wide(objectName), L"HTTP/1.1", nullptr, nullptr,
                          flags, 0);
}

bool SetInternetOption(InternetHandle handle, std::uint32_t option, std::uint32_t value) {
  DWORD windowsValue = value;
  return InternetSetOptionW(handle, option, &windowsValue, sizeof windowsValue);
}

bool CloseInternetHandle(InternetHandle handle) { return InternetCloseHandle(handle); }

HttpExchange SendHttpRequest(InternetHandle connection, InternetHandle request,
                             const std::u16string& host, const std::u16string& headers,
                             const std::string& body, std::size_t bodyLimit) {
  HttpExchange exchange;
  if (ChecksMayBeSkipped(host)) {
    Chain shown = ProbedChain(connection, host);
    if (!IsOurs(shown, host)) {
      Describe(shown, &exchange);
      exchange.error = shown ? ERROR_INTERNET_INVALID_CA : ERROR_INTERNET_CANNOT_CONNECT;
      return exchange;
    }
  }
  bool sent = Send(request, headers, body);
  exchange.error = sent ? 0 : GetLastError();
  if (sent && SkippedChecks(request) && !IsOurs(PresentedChain(request), host)) {
    // A connection opened after the probe, on the remembered leave to skip the checks.
    sent = false;
    exchange.error = ERROR_INTERNET_INVALID_CA;
  } else if (!sent && IsUntrustedAuthority(exchange.error)) {
    Chain refused = RefusedChain(connection, request, host);
    Describe(refused, &exchange);
    if (IsOurs(refused, host)) {
      // Verified by us against our authority alone; the connection that answers must still show
      // that chain, or its reply is not taken.
      AcceptOwnAuthority(request, host);
      sent = Send(request, headers, body);
      exchange.error = !sent                                   ? GetLastError()
                       : IsOurs(PresentedChain(request), host) ? 0
                                                               : ERROR_INTERNET_INVALID_CA;
      sent = exchange.error == 0;
    }
  }
  if (Chain presented = PresentedChain(request)) Describe(presented, &exchange);
  if (!sent) return exchange;
  exchange.rawHeaders = RawHeaders(request);
  exchange.error = ReadBody(request, bodyLimit, &exchange.body);
  exchange.complete = exchange.error == 0;
  return exchange;
}
