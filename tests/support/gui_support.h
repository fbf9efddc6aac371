// Shared by the suites that drive the program's own windows on Qt's offscreen platform: the
// toolkit session with the program's handlers, and the widgets the descriptions became.
#pragma once

#include "tests/support/qt/widgets.h"
#include "tests/support/toolkit_session.h"

// Once per test program: StartToolkit, the program's handler binding and its settings folder
// below the throw-away home.
void StartGui();

// The program's handlers but the submission, which these tests never mean to send.
Handler WindowHandlers(const Text& name);

// Unloads both windows and waits until they are destroyed.
void UnloadAll();
