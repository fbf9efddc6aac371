// ShowMessage, and the watch tests keep on the boxes it shows.
#include <utility>

#include "platform/toolkit/core.h"

namespace {

std::function<void(const ShownMessage&)> messageWatcher;

}  // namespace

void WatchMessages(std::function<void(const ShownMessage&)> watcher) {
  messageWatcher = std::move(watcher);
}

const std::function<void(const ShownMessage&)>& MessageWatcher() { return messageWatcher; }

void ShowMessage(const Text& text, const Text& caption) {
  InitialiseToolkit();
  ShowNativeMessage(text, caption);
}
