// The busy wait's rules: one blocking call at a time runs on a worker thread while the backend's
// busy loop keeps the windows painting; the user can only close the window the call was made for,
// which ends the call.
#include <atomic>
#include <thread>
#include <utility>

#include "platform/blocking/blocking.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/core_internal.h"

namespace {

struct BusyWait {
  const WindowDescription* window = nullptr;  // whose handler made the call
  std::function<void()> cancel;

  void End() {
    if (cancel) std::exchange(cancel, nullptr)();
  }
};

BusyWait* running = nullptr;

void WaitBusy(const std::function<void()>& call, const std::function<void()>& cancel) {
  if (running) {  // a wait already runs: this call simply blocks
    call();
    return;
  }
  BusyWait wait{EventWindow(), cancel};
  running = &wait;
  std::atomic<bool> finished = false;
  std::thread worker([&call, &finished] {
    call();
    finished = true;
    WakeNativeLoop();
  });
  RunNativeBusyLoop(finished);
  worker.join();
  running = nullptr;
}

}  // namespace

void InstallBusyWait() { SetBlockingCallRunner(WaitBusy); }

void RemoveBusyWait() { SetBlockingCallRunner(nullptr); }

bool BusyWaiting() { return running != nullptr; }

void EndBusyWaitFor(const WindowDescription& window) {
  if (running && running->window == &window) running->End();
}

void NoteHeldInput(const WindowDescription* window, const ControlDescription* control,
                   HeldInput input) {
  if (!running || !window || window != running->window) return;
  if (input == HeldInput::escape ||
      (input == HeldInput::leftPress && control && control->closesWindow)) {
    running->End();
  }
}
