// Qt ends the program (abort) when no window system it tries can be reached, so the display is
// looked for here first, the way Qt would try it: each platform QT_QPA_PLATFORM names in turn,
// else Wayland in a Wayland session and then X.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loaded_library/loaded_library.h"
#include "platform/toolkit/toolkit.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> PlatformsQtTries() {
  std::vector<std::string> platforms;
  const std::string named = Environment("QT_QPA_PLATFORM");
  if (named.empty()) {
    if (Environment("XDG_SESSION_TYPE") == "wayland") platforms.push_back("wayland");
    platforms.push_back("xcb");
    return platforms;
  }
  // "name:option=value;other": the names, without their options.
  for (std::size_t start = 0; start <= named.size();) {
    std::size_t end = std::min(named.find(';', start), named.size());
    std::string entry = named.substr(start, end - start);
    platforms.push_back(entry.substr(0, entry.find(':')));
    start = end + 1;
  }
  return platforms;
}

// libxcb, which Qt's X platform is built on, connecting as Qt would (DISPLAY, its authority).
bool XServerTakesConnection() {
  using Connect = void* (*)(const char* display, int* screen);
  using HasError = int (*)(void* connection);
  using Disconnect = void (*)(void* connection);
  void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  Connect connect;
  HasError hasError;
  Disconnect disconnect;
  bool taken = false;
  if (ResolveCall(library, "xcb_connect", connect) &&
      ResolveCall(library, "xcb_connection_has_error", hasError) &&
      ResolveCall(library, "xcb_disconnect", disconnect)) {
    void* connection = connect(nullptr, nullptr);
    taken = connection && hasError(connection) == 0;
    if (connection) disconnect(connection);  // a failed connection is freed the same way
  }
  dlclose(library);
  return taken;
}

// The compositor's socket: WAYLAND_DISPLAY (wayland-0 when unset) in XDG_RUNTIME_DIR, or the
// absolute path it names.
bool WaylandSocketAnswers() {
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  if (name[0] != '/' && runtime.empty()) return false;
  const std::string path = name[0] == '/' ? name : runtime + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

bool Reachable(std::string_view platform) {
  if (platform == "xcb") return XServerTakesConnection();
  if (platform.starts_with("wayland")) return WaylandSocketAnswers();
  return true;  // offscreen, minimal, vnc, eglfs and the like show on no display of the user's
}

}  // namespace

bool CanShowWindows() {
  for (const std::string& platform : PlatformsQtTries()) {
    if (Reachable(platform)) return true;
  }
  return false;
}
