// A step service of the test's own that answers every request with one reply body: the capture
// server on loopback, trusted by this process's requests. For the suites compiled as system code
// (GBK literals), which cannot include the capture server's header.
#pragma once

#include <memory>
#include <string>

namespace test_support {
class CaptureServer;
}

class ScriptedService {
 public:
  // body: the JSON reply (UTF-8) to every request, with status 200.
  explicit ScriptedService(const std::string& body);
  ~ScriptedService();

  // host:port, for SetSubmitTestSettings.
  std::string host() const;

 private:
  std::unique_ptr<test_support::CaptureServer> server_;
};
