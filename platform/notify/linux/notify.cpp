// org.freedesktop.Notifications.Notify on the session bus, through sd-bus.
#include "platform/notify/notify.h"

#include "platform/codepage/codepage.h"
#include "platform/notify/linux/sd_bus_library.h"

#include <cstdlib>
#include <string>

namespace {

// A desktop without a notification service, or a bus that hangs, must not hold up the run.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the bus in the user's runtime folder.
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::string();
  return std::string("unix:path=") + runtime + "/bus";
}

bool SendNotification(const SdBusCalls& sd, sd_bus* bus, const std::string& summary,
                      const std::string& body) {
  sd_bus_message* request = nullptr;
  if (sd.newMethodCall(bus, &request, "org.freedesktop.Notifications",
                       "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                       "Notify") < 0) {
    return false;
  }
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
  // server's default).
  bool sent = sd.append(request, "susssasa{sv}i", "update-steps", 0u, "update-steps",
                        summary.c_str(), body.c_str(), 0, 0, -1) >= 0;
  if (sent) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    sent = sd.call(bus, request, kCallTimeoutMicroseconds, &error, &reply) >= 0;
    sd.messageUnref(reply);
    sd.errorFree(&error);
  }
  sd.messageUnref(request);
  return sent;
}

}  // namespace

bool NotifyUser(const Text& title, const Text& message) {
  const SdBusCalls* sd = SdBus();
  std::string address = SessionBusAddress();
  if (!sd || address.empty()) return false;
  sd_bus* bus = nullptr;
  if (sd->busNew(&bus) < 0) return false;
  bool shown = sd->setAddress(bus, address.c_str()) >= 0 && sd->setBusClient(bus, 1) >= 0 &&
               sd->setMethodCallTimeout(bus, kCallTimeoutMicroseconds) >= 0 &&
               sd->start(bus) >= 0 &&
               SendNotification(*sd, bus, Utf8FromGbk(title), Utf8FromGbk(message));
  sd->flushCloseUnref(bus);
  return shown;
}
