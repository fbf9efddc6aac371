// A network namespace of the test's own with only its loopback up, so that a service can take a
// fixed port (the one the program is built to call) without meeting anything else on the machine.
// The process enters it for the object's life; children started meanwhile stay in it.
#pragma once

#include <string>

class PrivateLoopback {
 public:
  PrivateLoopback();
  ~PrivateLoopback();
  PrivateLoopback(const PrivateLoopback&) = delete;
  PrivateLoopback& operator=(const PrivateLoopback&) = delete;

  // What kept the namespace from being made; empty when the process is in it.
  const std::string& why() const { return why_; }

 private:
  int original_ = -1;  // the namespace to return to
  std::string why_;
};
