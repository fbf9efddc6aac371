// What the Windows toolkit's pieces share among themselves; not for the system code.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/win32/pictures.h"
#include "platform/toolkit/window_description.h"

struct LoadedWindow;

// A loaded window or one of its controls. Transparent labels have no window handle of their
// own: the picture box or window they lie on draws them.
struct Part {
  LoadedWindow* window = nullptr;
  const ControlDescription* control = nullptr;  // nullptr: the window itself
  Part* parent = nullptr;
  HWND handle = nullptr;
  std::wstring labelText;
  bool labelVisible = true;
  HFONT font = nullptr;
  HBRUSH background = nullptr;  // edit boxes
  Picture image, hoverImage, pressedImage;
  bool hovering = false;
  bool pressing = false;
  std::vector<Part*> labels;  // the labels that lie on this part, in creation order

  Part() = default;
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;
  ~Part();
};

struct LoadedWindow {
  const WindowDescription* description = nullptr;
  Part self;
  std::map<Text, std::unique_ptr<Part>> controls;
  HICON icon = nullptr;
  ~LoadedWindow();
};

// The window classes; registered once.
constexpr wchar_t kWindowClass[] = L"UpdateStepsWindow";
constexpr wchar_t kPictureBoxClass[] = L"UpdateStepsPictureBox";
constexpr wchar_t kPictureButtonClass[] = L"UpdateStepsPictureButton";
void RegisterClasses();

// The part a window handle of ours stands for; nullptr for other handles.
Part* PartOf(HWND handle);
// The handle of a loaded window, or of one of its controls that has a window; nullptr otherwise.
HWND HandleOf(const WindowDescription& window, const Text& control = {});

// Makes the control's window (none for a transparent label) under its parent part; false when
// one of its images cannot be loaded or the window cannot be made.
bool CreateControl(Part* part, Part* parent);

// A label's text, an edit box's or button's content; empty for the other kinds.
std::wstring ControlText(const Part& part);
// Sets what ControlText reads; raises no event.
void SetControlText(Part* part, const std::wstring& text);

// Calls the handler bound under handlerName (if any) with `window` as the event window.
void RaiseEvent(const WindowDescription& window, const Text& handlerName);

// Destroys the window once control is back in the message loop and no handler runs (UnloadWindow,
// WM_CLOSE, Esc and a close asked for by the window system all end here).
void ScheduleDestroy(HWND window);

// The top-level window whose handler is running (the innermost one); nullptr outside handlers.
HWND EventWindowHandle();

// Handled before a message is translated and dispatched: Esc closes the focused window, Tab
// moves the focus. True when the message has been dealt with.
bool PreTranslate(const MSG& message);

// True while a blocking call runs; the windows then show the busy cursor.
bool BusyWaiting();
// Called when `window` is asked to close while a blocking call runs for it.
void CancelBusyWaitFor(HWND window);
