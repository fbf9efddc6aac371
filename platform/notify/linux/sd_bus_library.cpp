#include "platform/notify/linux/sd_bus_library.h"

#include <dlfcn.h>

namespace {

template <typename Call>
bool Resolve(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

const SdBusCalls* Load() {
  void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static SdBusCalls calls;
  bool resolved = Resolve(library, "sd_bus_new", calls.busNew) &&
                  Resolve(library, "sd_bus_set_address", calls.setAddress) &&
                  Resolve(library, "sd_bus_set_bus_client", calls.setBusClient) &&
                  Resolve(library, "sd_bus_set_method_call_timeout", calls.setMethodCallTimeout) &&
                  Resolve(library, "sd_bus_start", calls.start) &&
                  Resolve(library, "sd_bus_flush_close_unref", calls.flushCloseUnref) &&
                  Resolve(library, "sd_bus_message_new_method_call", calls.newMethodCall) &&
                  Resolve(library, "sd_bus_message_append", calls.append) &&
                  Resolve(library, "sd_bus_message_unref", calls.messageUnref) &&
                  Resolve(library, "sd_bus_call", calls.call) &&
                  Resolve(library, "sd_bus_error_free", calls.errorFree);
  if (!resolved) {
    dlclose(library);
    return nullptr;
  }
  return &calls;
}

}  // namespace

const SdBusCalls* SdBus() {
  static const SdBusCalls* const calls = Load();
  return calls;
}
