/*
 * Stands up a capture server on loopback that answers each request with 200 and the given body,
 * makes this process's requests trust the shared test authority, and gives its address with port.
 */
#include "tests/app/scripted_service.h"

#include "platform/wininet/wininet_testing.h"
#include "tests/support/capture_server.h"

ScriptedService::ScriptedService(const std::string& body)
    : server_(std::make_unique<test_support::CaptureServer>()) {
  SetWininetTestSettings({.authorityFiles = {test_support::TestAuthority::Shared().caFile()}});
  server_->SetDefaultReply(test_support::HttpReply(200, body));
}

ScriptedService::~ScriptedService() = default;

std::string ScriptedService::host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
