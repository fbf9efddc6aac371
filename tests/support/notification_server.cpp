/*
 * Answers Notify calls on a bus connection of its own. The constructor connects, exports the
 * vtable with this object as its user data, and claims the service name. Only for kAnswers does a
 * background thread pump the bus, so that OnNotify runs and stores each call through Record under
 * the mutex. received() hands the test thread a copy of the list. Destruction sets stop_, joins
 * the thread after at most one 50 ms wait, then drops the slot and closes the bus.
 */
#include "tests/support/notification_server.h"

#include <systemd/sd-bus.h>

namespace {

int OnNotify(sd_bus_message* call, void* server, sd_bus_error*) {
  const char* appName = nullptr;
  std::uint32_t replacesId = 0;
  const char* icon = nullptr;
  const char* summary = nullptr;
  const char* body = nullptr;
  // Reads only the first five arguments of the signature; a negative result goes back to sd-bus as
  // the call's failure.
  int read = sd_bus_message_read(call, "susss", &appName, &replacesId, &icon, &summary, &body);
  if (read < 0) return read;
  std::uint32_t id = static_cast<NotificationServer*>(server)->Record({appName, summary, body});
  return sd_bus_reply_method_return(call, "u", id);
}

const sd_bus_vtable kNotifications[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

NotificationServer::NotificationServer(const std::string& address, Behaviour behaviour) {
  if (sd_bus_new(&bus_) < 0) return;
  ready_ = sd_bus_set_address(bus_, address.c_str()) >= 0 && sd_bus_set_bus_client(bus_, 1) >= 0 &&
           sd_bus_start(bus_) >= 0 &&
           sd_bus_add_object_vtable(bus_, &slot_, "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", kNotifications, this) >= 0 &&
           sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) >= 0;
  if (ready_ && behaviour == Behaviour::kAnswers) thread_ = std::thread([this] { Serve(); });
}

NotificationServer::~NotificationServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  sd_bus_slot_unref(slot_);
  sd_bus_flush_close_unref(bus_);
}

std::vector<ReceivedNotification> NotificationServer::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::uint32_t NotificationServer::Record(ReceivedNotification notification) {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.push_back(std::move(notification));
  // Ids count from 1 in the order calls arrive: the third recorded call gets 3.
  return static_cast<std::uint32_t>(received_.size());
}

void NotificationServer::Serve() {
  while (!stop_) {
    int processed = sd_bus_process(bus_, nullptr);
    if (processed < 0) return;
    if (processed == 0) sd_bus_wait(bus_, 50'000);
  }
}
