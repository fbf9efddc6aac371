// What the Windows toolkit's pieces share among themselves; not for the system code.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/win32/pictures.h"
#include "platform/toolkit/window_description.h"

struct NativeWindow;

// A loaded window or one of its controls. Transparent labels have no window handle of their
// own: the picture box or window they lie on draws them.
struct Part {
  NativeWindow* window = nullptr;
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

struct NativeControl : Part {};

struct NativeWindow {
  const WindowDescription* description = nullptr;
  Part self;
  std::vector<std::unique_ptr<NativeControl>> controls;
  HICON icon = nullptr;
  ~NativeWindow();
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

// Handled before a message is translated and dispatched: Esc closes the focused window, Tab
// moves the focus. True when the message has been dealt with.
bool PreTranslate(const MSG& message);
