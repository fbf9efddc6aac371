// sd-bus's calls, loaded from libsystemd when the first notification needs them: the library and
// its chain of libraries are not worth mapping at every start of the program.
#pragma once

#include <systemd/sd-bus.h>

struct SdBusCalls {
  decltype(&sd_bus_new) busNew;
  decltype(&sd_bus_set_address) setAddress;
  decltype(&sd_bus_set_bus_client) setBusClient;
  decltype(&sd_bus_set_method_call_timeout) setMethodCallTimeout;
  decltype(&sd_bus_start) start;
  decltype(&sd_bus_flush_close_unref) flushCloseUnref;
  decltype(&sd_bus_message_new_method_call) newMethodCall;
  decltype(&sd_bus_message_append) append;
  decltype(&sd_bus_message_unref) messageUnref;
  decltype(&sd_bus_call) call;
  decltype(&sd_bus_error_free) errorFree;
};

// The calls, loaded once, thread-safely; nullptr when libsystemd cannot be loaded. Once loaded the
// library stays for the life of the process.
const SdBusCalls* SdBus();
