// The window system beneath the toolkit: what each backend (qt/, win32/) gives the core in
// platform/toolkit/, and nothing that does not touch the window system. The core keeps the loaded
// windows, their controls by name, the events and when windows go; a backend makes and destroys
// windows and controls, reads and writes their text and places, paints their images, runs the
// loop and the modal box, and reports what the user does through core.h.
//
// Everything runs on the GUI thread, except where a call says otherwise. Texts are GBK.
#pragma once

#include <atomic>
#include <functional>

#include "platform/toolkit/window_description.h"
#include "text/text.h"

// A backend's top-level window, and one of its controls (a transparent label may have no window
// of its own). Made and destroyed only through the calls below.
struct NativeWindow;
struct NativeControl;

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// A window's place on the screen, its frame included.
struct WindowRectangle {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Readies the window system (once; later calls do nothing until StopNative).
void StartNative();
// Ends what StartNative made that must not outlive the message loop.
void StopNative();
// The primary screen's size; 0 x 0 without one.
ScreenSize NativeScreenSize();

// A hidden frameless top-level window for `window` at left, top in the description's size, with
// its caption, icon and minimise and maximise hints; nullptr when it cannot be made (the icon
// cannot be read).
NativeWindow* CreateNativeWindow(const WindowDescription& window, int left, int top);
// The control, placed and flagged as described, painting its images, on `parent` (nullptr: the
// window itself); nullptr when it cannot be made (an image cannot be read, the parent cannot
// hold controls). Controls made earlier lie above those made later.
NativeControl* CreateNativeControl(NativeWindow* window, const ControlDescription& control,
                                   NativeControl* parent);
// Destroys the window and its controls.
void DestroyNativeWindow(NativeWindow* window);

// Shows the window and gives it the activation.
void ShowNativeWindow(NativeWindow* window);
// Shows an already loaded window again and brings it to the front.
void BringNativeWindowForward(NativeWindow* window);
bool NativeWindowVisible(const NativeWindow* window);
void MinimiseNativeWindow(NativeWindow* window);
WindowRectangle NativeWindowRectangle(const NativeWindow* window);
void PlaceNativeWindow(NativeWindow* window, const WindowRectangle& rectangle);
// The window's caption. A character GBK lacks becomes '?', the first of them in *lacking (else 0).
Text NativeWindowCaption(const NativeWindow* window, char32_t* lacking);
void SetNativeWindowCaption(NativeWindow* window, const Text& caption);
// A label's or button's text, an edit box's content; empty for the other kinds. Read as the
// caption is; setting it raises no event.
Text NativeControlText(const NativeControl* control, char32_t* lacking);
void SetNativeControlText(NativeControl* control, const Text& text);
// The window follows the mouse from the last left press while the button stays down: the window
// system's own move where it has one, by hand where it has none. Nothing when the button is up.
void StartNativeMove(NativeWindow* window);

// Runs `call` from the loop once control is back in it (whichever loop runs). Any thread.
void PostNativeCall(std::function<void()> call);
// Runs the message loop until QuitNativeLoop is called from within it.
void RunNativeLoop();
void QuitNativeLoop();
// Runs a loop that handles everything but user input, with the busy cursor shown, until
// `finished` is true after a WakeNativeLoop. Input is held back (each piece reported to
// NoteHeldInput) and delivered in order afterwards.
void RunNativeBusyLoop(const std::atomic<bool>& finished);
// Wakes the busy loop to look at `finished` again. Any thread.
void WakeNativeLoop();

// A modal box with the caption and the plain text, one OK button and no icon, owned by no window;
// returns when it is closed. While MessageWatcher() is set, the box is reported to it once shown
// and then closed as if OK were pressed.
void ShowNativeMessage(const Text& text, const Text& caption);
