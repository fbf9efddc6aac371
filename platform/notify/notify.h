// A short message on the user's desktop, for runs that have no window of their own.
#pragma once

#include "text/text.h"

// Shows title and message (GBK) as a desktop notification: the freedesktop notification service
// on the session bus on Linux, a balloon from the notification area on Windows. False when
// nothing took it (no session bus, no notification service, no reply within a few seconds);
// it never waits longer than that.
bool NotifyUser(const Text& title, const Text& message);
