/*
 * Opens libsystemd at most once per process and fills one static table with its eleven sd-bus
 * entry points; SdBus hands out that table, or nullptr when the library or any one of those calls
 * is missing.
 */
#include "platform/notify/linux/sd_bus_library.h"

#include "platform/loaded_library/loaded_library.h"

namespace {

const SdBusCalls* Load() {
  // RTLD_NOW resolves the library's symbols at load, so a libsystemd with a missing dependency
  // fails here rather than during a later call.
  void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  // Static so the pointer returned outlives Load; it is filled only once because Load itself runs
  // only once.
  static SdBusCalls calls;
  bool resolved =
      ResolveCall(library, "sd_bus_new", calls.busNew) &&
      ResolveCall(library, "sd_bus_set_address", calls.setAddress) &&
      ResolveCall(library, "sd_bus_set_bus_client", calls.setBusClient) &&
      ResolveCall(library, "sd_bus_set_method_call_timeout", calls.setMethodCallTimeout) &&
      ResolveCall(library, "sd_bus_start", calls.start) &&
      ResolveCall(library, "sd_bus_flush_close_unref", calls.flushCloseUnref) &&
      ResolveCall(library, "sd_bus_message_new_method_call", calls.newMethodCall) &&
      ResolveCall(library, "sd_bus_message_append", calls.append) &&
      ResolveCall(library, "sd_bus_message_unref", calls.messageUnref) &&
      ResolveCall(library, "sd_bus_call", calls.call) &&
      ResolveCall(library, "sd_bus_error_free", calls.errorFree);
  // A partly filled table is never handed out: the && chain stops at the first missing call and
  // the library is closed again.
  if (!resolved) {
    dlclose(library);
    return nullptr;
  }
  return &calls;
}

}  // namespace

const SdBusCalls* SdBus() {
  // A function-local static is initialized once even under concurrent first calls, so dlopen runs
  // at most once and a failed load stays nullptr without a retry.
  static const SdBusCalls* const calls = Load();
  return calls;
}
