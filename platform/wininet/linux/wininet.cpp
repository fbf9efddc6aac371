// The handle calls: a table of open handles, each holding what its request will need.
#include "platform/wininet/wininet.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/blocking/blocking.h"
#include "platform/wininet/buffered_reply.h"
#include "platform/wininet/linux/transfer.h"

namespace {

// Base of every table entry; its virtual destructor makes the type polymorphic, so Find can cast a
// stored pointer down to the kind asked for.
struct Handle {
  virtual ~Handle() = default;
  Timeouts timeouts;
  // InternetCloseHandle and the blocking call's cancel step set it; CheckCancelled reads it
  // through the request's cancelled callback, so curl aborts a transfer in flight.
  std::atomic<bool> closed = false;  // a request still running on it ends
};

// Settings InternetOpenA takes once; each request reads the agent and proxy lists from here at
// send time, through its connection.
struct InternetHandle : Handle {
  std::string agent;
  std::string proxyList;  // empty: direct access
  std::string bypassList;
};

// Timeouts are copied from the parent at creation, so later changes to the parent do not reach
// this handle.
struct ConnectionHandle : Handle {
  std::shared_ptr<const InternetHandle> internet;  // outlives an early close of its parent
  std::string host;
  INTERNET_PORT port = 0;
};

// Holds the last exchange's reply; InternetReadFile advances readOffset through reply.body, and
// each send resets it to 0.
struct RequestHandle : Handle {
  std::shared_ptr<const ConnectionHandle> connection;
  std::string verb;
  std::string objectName;
  DWORD flags = 0;
  // Set only through INTERNET_OPTION_SECURITY_FLAGS; of its bits, only
  // SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTPS is read here.
  DWORD securityFlags = 0;
  TransferReply reply;
  std::size_t readOffset = 0;
};

// Per thread: set only when HttpSendRequestA fails and not cleared by a success, so it keeps the
// last failure on this thread.
thread_local DWORD lastError = 0;

// Guards both openHandles and processTimeouts.
std::mutex tableMutex;
// Keyed by each object's own address, which is also the HINTERNET handed out; a shared_ptr taken
// by Find keeps an object alive after it is closed.
std::map<HINTERNET, std::shared_ptr<Handle>> openHandles;
Timeouts processTimeouts;  // what InternetSetOptionA on a null handle changes

HINTERNET Register(std::shared_ptr<Handle> handle) {
  // The key is read before the move empties the handle.
  HINTERNET key = handle.get();
  std::lock_guard lock(tableMutex);
  openHandles[key] = std::move(handle);
  return key;
}

// Returns null both for an unknown key and for a handle of another kind, such as a connection
// handle passed to InternetReadFile; Find<Handle> accepts any kind.
template <typename Kind>
std::shared_ptr<Kind> Find(HINTERNET key) {
  std::lock_guard lock(tableMutex);
  auto found = openHandles.find(key);
  if (found == openHandles.end()) return nullptr;
  return std::dynamic_pointer_cast<Kind>(found->second);
}

std::string OrEmpty(const char* text) { return text ? text : ""; }

// Bytes a URL may not carry as they are (controls, space, everything from 0x7F) are escaped.
std::string EscapeObjectName(const std::string& objectName) {
  static const char kHex[] = "0123456789ABCDEF";
  // A name not starting with '/' gets one: "a b" becomes "/a%20b", and an empty name becomes "/".
  std::string escaped = objectName.empty() || objectName[0] != '/' ? "/" : "";
  for (unsigned char c : objectName) {
    // '%' is kept as is, so an already escaped name such as "/x%41" passes through unchanged; a
    // byte 0xE9 becomes "%E9".
    if (c <= 0x20 || c >= 0x7F) {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xF];
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

std::string RequestUrl(const RequestHandle& request, const std::string& scheme) {
  const std::string& host = request.connection->host;
  std::string hostPart = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return scheme + "://" + hostPart + ":" + std::to_string(request.connection->port) +
         EscapeObjectName(request.objectName);
}

// False for any option other than the three timeouts; InternetSetOptionA returns that result as
// its own.
bool SetTimeout(Timeouts& timeouts, DWORD option, DWORD value) {
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      timeouts.connectMs = value;
      return true;
    case INTERNET_OPTION_SEND_TIMEOUT:
      timeouts.sendMs = value;
      return true;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      timeouts.receiveMs = value;
      return true;
    default:
      return false;
  }
}

}  // namespace

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy,
                        const char* proxyBypass, DWORD) {
  // Any access type other than direct or proxy yields null. With direct access the proxy arguments
  // are ignored, so ChooseProxy sees an empty list and the route stays direct.
  if (accessType != INTERNET_OPEN_TYPE_DIRECT && accessType != INTERNET_OPEN_TYPE_PROXY)
    return nullptr;
  auto handle = std::make_shared<InternetHandle>();
  handle->agent = OrEmpty(agent);
  if (accessType == INTERNET_OPEN_TYPE_PROXY) {
    handle->proxyList = OrEmpty(proxy);
    handle->bypassList = OrEmpty(proxyBypass);
  }
  {
    std::lock_guard lock(tableMutex);
    // Copies the process-wide defaults as they stand now; later changes through a null handle
    // reach only handles opened afterwards.
    handle->timeouts = processTimeouts;
  }
  return Register(handle);
}

HINTERNET InternetConnectA(HINTERNET internet, const char* serverName, INTERNET_PORT serverPort,
                           const char*, const char*, DWORD service, DWORD, std::uintptr_t) {
  auto parent = Find<InternetHandle>(internet);
  // Fails for a service other than HTTP or an empty server name; the user name and password
  // arguments are ignored.
  if (!parent || service != INTERNET_SERVICE_HTTP || OrEmpty(serverName).empty()) return nullptr;
  auto handle = std::make_shared<ConnectionHandle>();
  handle->internet = parent;
  handle->timeouts = parent->timeouts;
  handle->host = serverName;
  handle->port = serverPort;
  return Register(handle);
}

HINTERNET HttpOpenRequestA(HINTERNET connect, const char* verb, const char* objectName, const char*,
                           const char*, const char**, DWORD flags, std::uintptr_t) {
  auto parent = Find<ConnectionHandle>(connect);
  if (!parent) return nullptr;
  auto handle = std::make_shared<RequestHandle>();
  handle->connection = parent;
  handle->timeouts = parent->timeouts;
  // A null or empty verb means GET; a null or empty object name means "/".
  handle->verb = verb && *verb ? verb : "GET";
  handle->objectName = objectName && *objectName ? objectName : "/";
  handle->flags = flags;
  return Register(handle);
}

bool InternetSetOptionA(HINTERNET handle, DWORD option, const void* buffer, DWORD length) {
  // Only DWORD-sized values are accepted; the value is copied with memcpy, which makes no
  // assumption about the buffer's alignment.
  if (!buffer || length != sizeof(DWORD)) return false;
  DWORD value;
  std::memcpy(&value, buffer, sizeof value);
  // A null handle changes the process-wide defaults, under the lock because InternetOpenA reads
  // them there.
  if (!handle) {
    std::lock_guard lock(tableMutex);
    return SetTimeout(processTimeouts, option, value);
  }
  // Security flags belong to request handles alone; on any other kind the call fails.
  if (option == INTERNET_OPTION_SECURITY_FLAGS) {
    auto request = Find<RequestHandle>(handle);
    if (!request) return false;
    request->securityFlags = value;
    return true;
  }
  // Timeouts may be set on any kind of handle; they reach children created afterwards and, for a
  // request, its next send.
  auto target = Find<Handle>(handle);
  return target && SetTimeout(target->timeouts, option, value);
}

bool HttpSendRequestA(HINTERNET requestHandle, const char* headers, DWORD headersLength,
                      const void* optional, DWORD optionalLength) {
  auto request = Find<RequestHandle>(requestHandle);
  if (!request) return false;
  // Read through the connection's shared_ptr chain, which keeps both parents alive even if they
  // were closed.
  const InternetHandle& internet = *request->connection->internet;
  // INTERNET_FLAG_SECURE alone picks https, and ChooseProxy picks the proxy entry for that scheme.
  bool secure = request->flags & INTERNET_FLAG_SECURE;
  std::string scheme = secure ? "https" : "http";

  TransferRequest transfer;
  transfer.url = RequestUrl(*request, scheme);
  transfer.verb = request->verb;
  if (headers) {
    transfer.headers =
        headersLength == 0xFFFFFFFF ? std::string(headers) : std::string(headers, headersLength);
  }
  // A null body or a zero length sends no body; a POST with none still goes out as a POST with an
  // empty body.
  transfer.hasBody = optional && optionalLength > 0;
  if (transfer.hasBody) transfer.body.assign(static_cast<const char*>(optional), optionalLength);
  transfer.agent = internet.agent;
  transfer.proxy = ChooseProxy(internet.proxyList, internet.bypassList, scheme);
  transfer.timeouts = request->timeouts;
  transfer.useCookieStore = !(request->flags & INTERNET_FLAG_NO_COOKIES);
  transfer.followRedirects = !(request->flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
  transfer.followToHttps = (request->flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) ||
                           (request->securityFlags & SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTPS);

  // Captured by reference: curl calls it only inside PerformTransfer, while both request and this
  // frame are alive.
  transfer.cancelled = [&] { return request->closed.load(); };

  // The second callback, when run, sets closed; CheckCancelled sees it at curl's next progress
  // call and the transfer ends as cancelled.
  RunBlockingCall([&] { request->reply = PerformTransfer(transfer); },
                  [&] { request->closed = true; });
  // Reading restarts at the first byte of the new reply's body.
  request->readOffset = 0;
  if (!request->reply.complete) lastError = request->reply.error;
  return request->reply.complete;
}

bool InternetReadFile(HINTERNET requestHandle, void* buffer, DWORD toRead, DWORD* read) {
  // Zeroed first, so any failing call reports no bytes read.
  if (read) *read = 0;
  auto request = Find<RequestHandle>(requestHandle);
  // A null buffer is allowed only for a zero-byte read.
  if (!request || !read || (!buffer && toRead > 0)) return false;
  *read = CopyBodyBytes(request->reply.body, request->readOffset, buffer, toRead);
  return true;
}

bool HttpQueryInfoA(HINTERNET requestHandle, DWORD infoLevel, void* buffer, DWORD* length, DWORD*) {
  auto request = Find<RequestHandle>(requestHandle);
  // Only the raw CR LF header block is supported; any other info level fails.
  if (!request || !length || infoLevel != HTTP_QUERY_RAW_HEADERS_CRLF) return false;
  // Fails when no final header block arrived, for example when the connection failed.
  if (!request->reply.headersComplete) return false;
  const std::string& raw = request->reply.rawHeaders;
  return CopyRawHeaders(raw, buffer, length);
}

bool InternetCloseHandle(HINTERNET handle) {
  // Declared before the lock, so it is destroyed after the lock is released and the handle's
  // destructor runs outside tableMutex.
  std::shared_ptr<Handle> closing;  // freed outside the lock
  std::lock_guard lock(tableMutex);
  auto found = openHandles.find(handle);
  if (found == openHandles.end()) return false;
  closing = std::move(found->second);
  // Marked before erasing, so a transfer that still holds the handle through Find on another
  // thread aborts at its next cancel check.
  closing->closed = true;
  openHandles.erase(found);
  return true;
}

bool QueryServerCertificate(HINTERNET requestHandle, ServerCertificate* certificate) {
  auto request = Find<RequestHandle>(requestHandle);
  // An empty sha256 means no handshake showed a certificate, as with a plain http request, so the
  // call fails.
  if (!request || !certificate || request->reply.certificate.sha256.empty()) return false;
  *certificate = request->reply.certificate;
  return true;
}

// Only HttpSendRequestA records failures here; the other calls leave the value untouched.
DWORD GetLastError() { return lastError; }
