// A stand-in desktop notification service on a test's own session bus: it owns
// org.freedesktop.Notifications and records every Notify call it answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReceivedNotification {
  std::string appName;  // UTF-8, as sent
  std::string summary;
  std::string body;
};

class NotificationServer {
 public:
  enum class Behaviour { kAnswers, kNeverAnswers };

  // Connects to the bus at address and takes the service's name; ready() says whether it did.
  // kNeverAnswers takes the name but never reads a call, as a hung service would.
  NotificationServer(const std::string& address, Behaviour behaviour);
  ~NotificationServer();
  NotificationServer(const NotificationServer&) = delete;
  NotificationServer& operator=(const NotificationServer&) = delete;

  bool ready() const { return ready_; }
  std::vector<ReceivedNotification> received();

  // Called from the bus's Notify handler; returns the notification's id.
  std::uint32_t Record(ReceivedNotification notification);

 private:
  void Serve();

  struct sd_bus* bus_ = nullptr;
  struct sd_bus_slot* slot_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<ReceivedNotification> received_;
  std::thread thread_;
};
