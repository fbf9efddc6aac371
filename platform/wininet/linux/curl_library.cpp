/*
 * Loads libcurl at run time and resolves the calls the network code uses into one static table,
 * which Curl hands out and loads only on its first call.
 */
#include "platform/wininet/linux/curl_library.h"

#include "platform/loaded_library/loaded_library.h"

namespace {

const CurlCalls* Load() {
  // RTLD_NOW resolves all of the library's symbols at load, so a missing dependency fails here
  // rather than at a later call.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static CurlCalls calls;
  decltype(&curl_global_init) globalInit;
  // curl_global_init is needed only here, so it resolves into a local rather than into the table.
  bool resolved = ResolveCall(library, "curl_global_init", globalInit) &&
                  ResolveCall(library, "curl_easy_init", calls.easyInit) &&
                  ResolveCall(library, "curl_easy_setopt", calls.easySetopt) &&
                  ResolveCall(library, "curl_easy_perform", calls.easyPerform) &&
                  ResolveCall(library, "curl_easy_getinfo", calls.easyGetinfo) &&
                  ResolveCall(library, "curl_easy_cleanup", calls.easyCleanup) &&
                  ResolveCall(library, "curl_slist_append", calls.slistAppend) &&
                  ResolveCall(library, "curl_slist_free_all", calls.slistFreeAll) &&
                  ResolveCall(library, "curl_share_init", calls.shareInit) &&
                  ResolveCall(library, "curl_share_setopt", calls.shareSetopt) &&
                  ResolveCall(library, "curl_share_cleanup", calls.shareCleanup);
  // An unresolved call or a failed global initialisation closes the library and yields nullptr;
  // the partly filled table is never handed out.
  if (!resolved || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    dlclose(library);
    return nullptr;
  }
  return &calls;
}

}  // namespace

const CurlCalls* Curl() {
  // A function-local static, so Load runs once even under concurrent first calls, and a failed
  // load is not retried.
  static const CurlCalls* const calls = Load();
  return calls;
}
