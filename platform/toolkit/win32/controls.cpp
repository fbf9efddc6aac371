// Picture box, transparent label, edit box, button and picture button on user32 and GDI, and the
// window procedures of the toolkit's own classes.
#include <windows.h>

#include <windowsx.h>

#include <utility>

#include "platform/toolkit/core.h"
#include "platform/toolkit/win32/fonts.h"
#include "platform/toolkit/win32/parts.h"
#include "platform/toolkit/win32/wide_text.h"

namespace {

// The description packs colours as 0xRRGGBB and the top byte is ignored; RGB() reorders them for
// GDI, so 0x336699 gives red 0x33, green 0x66 and blue 0x99.
COLORREF ColourOf(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

UINT TextFormatOf(const ControlDescription& control) {
  // DT_NOPREFIX draws '&' as it stands instead of underlining the next character; text is either
  // wrapped at word breaks or kept to one line.
  UINT format = DT_NOPREFIX | (control.wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  // Any alignment other than centre or right falls back to left.
  format |= control.horizontalAlignment == HorizontalAlignment::centre  ? DT_CENTER
            : control.horizontalAlignment == HorizontalAlignment::right ? DT_RIGHT
                                                                        : DT_LEFT;
  return format;
}

// Only the text, over whatever lies beneath it; wrapped text is placed as a block.
void PaintLabel(HDC target, const Part& label) {
  const ControlDescription& control = *label.control;
  // A label has no window of its own, so its box is in the parent's client coordinates and is
  // drawn on the parent's DC.
  RECT place = {control.x, control.y, control.x + control.width, control.y + control.height};
  HGDIOBJ previousFont = SelectObject(target, label.font);
  SetBkMode(target, TRANSPARENT);
  SetTextColor(target, ColourOf(control.textColour));
  UINT format = TextFormatOf(control);
  // DT_CALCRECT only measures, into a copy, so the real box keeps its size for the clip below.
  RECT measured = place;
  DrawTextW(target, label.labelText.c_str(), static_cast<int>(label.labelText.size()), &measured,
            format | DT_CALCRECT);
  // Spare can be negative when the text is taller than the box; for a box 20 high and text 30 high
  // it is -10, so centring moves the top up by 5 and the clip trims both ends.
  const int spare = (place.bottom - place.top) - (measured.bottom - measured.top);
  if (control.verticalAlignment == VerticalAlignment::centre) place.top += spare / 2;
  if (control.verticalAlignment == VerticalAlignment::bottom) place.top += spare;
  // The clip is undone by RestoreDC, so later labels and the rest of the surface are not cut to
  // this label's box.
  SaveDC(target);
  IntersectClipRect(target, control.x, control.y, control.x + control.width,
                    control.y + control.height);
  DrawTextW(target, label.labelText.c_str(), static_cast<int>(label.labelText.size()), &place,
            format);
  RestoreDC(target, -1);
  // The label's font is deselected again because the Part deletes it in its destructor.
  SelectObject(target, previousFont);
}

// What a window or picture box shows of itself: its image from its top-left corner (or the
// window colour), its frame, and the labels on it, earlier ones on top.
void PaintSurface(HDC target, const Part& surface, const RECT& client) {
  // With no image the whole client area takes the button-face colour; an image is drawn at its own
  // size and may leave the rest as it was.
  if (surface.image.empty()) {
    FillRect(target, &client, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    surface.image.Draw(target, 0, 0);
  }
  // Top-level windows have no control description, so only a picture box with a border gets the
  // sunken edge.
  if (surface.control && surface.control->border) {
    RECT edge = client;
    DrawEdge(target, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
  // Labels are kept in the order they were made, so drawing from the last backwards leaves the
  // earliest on top.
  for (auto label = surface.labels.rbegin(); label != surface.labels.rend(); ++label) {
    if ((*label)->labelVisible) PaintLabel(target, **label);
  }
}

// Painted off screen first, so nothing flickers between the background and what lies on it.
template <typename Paint>
void PaintBuffered(HWND handle, Paint paint) {
  PAINTSTRUCT paintStruct;
  HDC screen = BeginPaint(handle, &paintStruct);
  RECT client;
  GetClientRect(handle, &client);
  HDC buffer = CreateCompatibleDC(screen);
  // The bitmap must match the screen: a fresh memory DC holds only a 1x1 monochrome bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(buffer, bitmap);
  paint(buffer, client);
  // Only the area BeginPaint left uncovered is changed on screen, even though the whole client
  // area is copied.
  BitBlt(screen, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
  // The bitmap is deselected first, since GDI cannot delete a bitmap that is still selected into a
  // DC.
  SelectObject(buffer, previous);
  DeleteObject(bitmap);
  DeleteDC(buffer);
  EndPaint(handle, &paintStruct);
}

const Picture& CurrentImage(const Part& button) {
  // The pressed image shows only while the press goes on with the pointer over the button; a press
  // dragged off the button, or hovering alone, shows the hover image.
  if (button.pressing && button.hovering) return button.pressedImage;
  return button.hovering || button.pressing ? button.hoverImage : button.image;
}

// The picture button shows what its parent shows beneath it, then its image.
void PaintPictureButton(HDC target, const Part& button, const RECT& client) {
  // The face colour is laid down first, for any part of the button the parent does not cover.
  FillRect(target, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (button.parent && button.parent->handle) {
    RECT parentClient;
    GetClientRect(button.parent->handle, &parentClient);
    POINT previous;
    // The viewport is shifted by the button's place in its parent, so the parent paints in its own
    // coordinates and the area under the button lands at the button's 0,0; the parent's labels
    // come along too.
    SetViewportOrgEx(target, -button.control->x, -button.control->y, &previous);
    PaintSurface(target, *button.parent, parentClient);
    SetViewportOrgEx(target, previous.x, previous.y, nullptr);
  }
  CurrentImage(button).Draw(target, 0, 0);
}

// Messages every class of ours handles alike; true when `message` was one of them.
bool HandleCommon(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SETCURSOR:
      // Outside a busy wait the message goes to default processing, which sets the class cursor.
      if (!BusyWaiting()) return false;
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514) /* IDC_WAIT */));
      *result = TRUE;
      return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      // lParam is the control's own window; only edit boxes get a background brush, so other
      // controls keep the system colours.
      Part* edit = PartOf(reinterpret_cast<HWND>(lParam));
      if (!edit || !edit->background) return false;
      HDC target = reinterpret_cast<HDC>(wParam);
      SetTextColor(target, ColourOf(edit->control->textColour));
      SetBkColor(target, ColourOf(edit->control->backgroundColour));
      *result = reinterpret_cast<LRESULT>(edit->background);
      return true;
    }
    case WM_COMMAND: {
      Part* child = PartOf(reinterpret_cast<HWND>(lParam));
      if (!child || !child->control) return false;
      const WORD code = HIWORD(wParam);
      // The "written" property is set only while SetControlText writes, so EN_CHANGE counts as a
      // user's edit only when it is absent.
      if (code == EN_CHANGE && GetPropW(child->handle, L"written") == nullptr) {
        RaiseControlEvent(*child->window->description, *child->control, ControlEvent::textChanged);
      } else if (code == BN_CLICKED && child->control->kind == ControlKind::button) {
        RaiseControlEvent(*child->window->description, *child->control, ControlEvent::clicked);
      }
      *result = 0;
      return true;
    }
    default:
      return false;
  }
}

// Serves both top-level windows, whose Part has no control, and picture boxes.
LRESULT CALLBACK SurfaceProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleCommon(message, wParam, lParam, &result)) return result;
  // Messages sent while CreateWindowExW runs come before the handle is in the part map, so the
  // part can be null here.
  Part* part = PartOf(handle);
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;  // WM_PAINT covers everything
    case WM_PAINT:
      if (!part) break;
      PaintBuffered(
          handle, [part](HDC target, const RECT& client) { PaintSurface(target, *part, client); });
      return 0;
    case WM_CLOSE:
      // A picture box's WM_CLOSE goes to default processing.
      if (!part || part->control) break;
      // Closed by the window system: destroyed like any other way, after the current message.
      RequestClose(*part->window->description);
      return 0;
    case WM_ACTIVATE:
      if (!part || part->control) break;
      // The focus comes back to where it was, else to the first control that takes it, else to
      // the window itself (so its keys, Esc among them, still reach it).
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a focus inside this window is remembered; any other focus clears the property.
        SetPropW(handle, L"focus", IsChild(handle, focus) ? focus : nullptr);
      } else if (!HIWORD(wParam)) {
        HWND focus = static_cast<HWND>(GetPropW(handle, L"focus"));
        // Starting from null, GetNextDlgTabItem gives the first control with a tab stop.
        if (!focus || !IsChild(handle, focus)) focus = GetNextDlgTabItem(handle, nullptr, FALSE);
        SetFocus(focus ? focus : handle);
      }
      return 0;
    case WM_NCDESTROY:
      // Every property set on a window must be removed before it goes.
      RemovePropW(handle, L"focus");
      break;
    case WM_LBUTTONDOWN:
      // Top-level windows pass their presses to default processing; only picture boxes raise the
      // event.
      if (!part || !part->control) break;
      // A press on an enabled label is the label's own and goes no further.
      for (const Part* label : part->labels) {
        const ControlDescription& c = *label->control;
        // The press is in the picture box's client coordinates, the same ones its labels use.
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT area = {c.x, c.y, c.x + c.width, c.y + c.height};
        // Hidden or disabled labels let the press through to the box.
        if (label->labelVisible && !c.disabled && PtInRect(&area, at)) return 0;
      }
      RaiseControlEvent(*part->window->description, *part->control,
                        ControlEvent::leftButtonPressed);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle, message, wParam, lParam);
}

// Unlike SurfaceProcedure this does not call HandleCommon, so the wait cursor and command handling
// do not apply here.
LRESULT CALLBACK PictureButtonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Part* part = PartOf(handle);
  if (!part) return DefWindowProcW(handle, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      PaintBuffered(handle, [part](HDC target, const RECT& client) {
        PaintPictureButton(target, *part, client);
      });
      return 0;
    case WM_MOUSEMOVE: {
      POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(handle, &client);
      const bool inside = PtInRect(&client, at);
      if (inside && !part->hovering) {
        // TME_LEAVE ends with the first WM_MOUSELEAVE, so it is asked for again each time the
        // pointer comes in.
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, handle, 0};
        TrackMouseEvent(&track);
      }
      // While the mouse is captured, moves off the button still arrive, so dragging away drops the
      // pressed image.
      if (inside != part->hovering) {
        part->hovering = inside;
        InvalidateRect(handle, nullptr, FALSE);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      part->hovering = false;
      InvalidateRect(handle, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Capture keeps the release coming here even when it happens off the button.
      part->pressing = true;
      part->hovering = true;
      SetCapture(handle);
      InvalidateRect(handle, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // A release with no press made on this button is ignored.
      if (!part->pressing) return 0;
      // Whether it was a click is read before the state is reset, and only a release over the
      // button counts.
      const bool clicked = part->hovering;
      part->pressing = false;
      // ReleaseCapture sends WM_CAPTURECHANGED, which clears pressing again; it is already false.
      ReleaseCapture();
      InvalidateRect(handle, nullptr, FALSE);
      if (clicked) {
        RaiseControlEvent(*part->window->description, *part->control, ControlEvent::clicked);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture taken by something else cancels the press without a click.
      part->pressing = false;
      InvalidateRect(handle, nullptr, FALSE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle, message, wParam, lParam);
}

// All three images are loaded even if one fails; any empty one fails the button.
bool LoadImages(Part* part) {
  const ControlDescription& control = *part->control;
  part->image = LoadPicture(control.image);
  part->hoverImage = LoadPicture(control.hoverImage);
  part->pressedImage = LoadPicture(control.pressedImage);
  return !part->image.empty() && !part->hoverImage.empty() && !part->pressedImage.empty();
}

// The window class and styles of each kind.
HWND MakeWindow(Part* part, HWND parent) {
  const ControlDescription& control = *part->control;
  const wchar_t* className = nullptr;
  // WS_CLIPSIBLINGS stops overlapping siblings from drawing over one another.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (control.visible ? WS_VISIBLE : 0) |
                (control.focusable ? WS_TABSTOP : 0) | (control.disabled ? WS_DISABLED : 0);
  DWORD extendedStyle = 0;
  std::wstring text;
  switch (control.kind) {
    case ControlKind::pictureBox:
      className = kPictureBoxClass;
      style |= WS_CLIPCHILDREN;
      // Tab moves on to the controls that lie on it.
      extendedStyle |= WS_EX_CONTROLPARENT;
      break;
    case ControlKind::editBox:
      className = L"EDIT";
      text = WideFromGbk(control.text);
      // A single-line box scrolls its text instead of refusing input at its edge.
      style |= ES_AUTOHSCROLL;
      if (control.horizontalAlignment == HorizontalAlignment::centre) style |= ES_CENTER;
      if (control.horizontalAlignment == HorizontalAlignment::right) style |= ES_RIGHT;
      if (control.inputMode == InputMode::password) style |= ES_PASSWORD;
      if (control.border) extendedStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::button:
      className = L"BUTTON";
      text = WideFromGbk(control.text);
      style |= BS_PUSHBUTTON;
      break;
    case ControlKind::pictureButton:
      className = kPictureButtonClass;
      break;
    case ControlKind::transparentLabel:
      // Labels get no window; CreateControl deals with them before it gets here.
      return nullptr;
  }
  // Position and size are in the parent's client coordinates; text is empty for the toolkit's own
  // classes.
  return CreateWindowExW(extendedStyle, className, text.c_str(), style, control.x, control.y,
                         control.width, control.height, parent, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

}  // namespace

// A Part owns its font and edit-box brush; its images and windows are not freed here.
Part::~Part() {
  if (font) DeleteObject(font);
  if (background) DeleteObject(background);
}

void RegisterClasses() {
  // The static initialiser runs once, so later calls do nothing; the results of RegisterClassExW
  // are not checked.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    // No background brush is set: every class paints all of its area in WM_PAINT.
    windowClass.lpfnWndProc = SurfaceProcedure;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    windowClass.lpszClassName = kPictureBoxClass;
    RegisterClassExW(&windowClass);
    windowClass.lpfnWndProc = PictureButtonProcedure;
    windowClass.lpszClassName = kPictureButtonClass;
    RegisterClassExW(&windowClass);
    return true;
  }();
  (void)registered;
}

// False on any failure, after which the part may already be linked to its parent.
bool CreateControl(Part* part, Part* parent) {
  const ControlDescription& control = *part->control;
  part->parent = parent;
  if (control.kind == ControlKind::transparentLabel) {
    part->labelText = WideFromGbk(control.text);
    part->labelVisible = control.visible;
    part->font = CreateFontFor(control.font);
    // The label is listed with its parent before the font is checked, so the parent paints it even
    // when this returns false.
    parent->labels.push_back(part);
    return part->font != nullptr;
  }
  if (control.kind == ControlKind::pictureBox && !control.image.empty()) {
    // Kept no bigger than the box can show.
    part->image = LoadPicture(control.image, control.width, control.height);
    if (part->image.empty()) return false;
  }
  // The picture button's images are loaded before its window exists, so its first paint has them.
  if (control.kind == ControlKind::pictureButton && !LoadImages(part)) return false;
  part->handle = MakeWindow(part, parent->handle);
  if (!part->handle) return false;
  // Controls made earlier lie above those made later.
  SetWindowPos(part->handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (control.kind == ControlKind::editBox || control.kind == ControlKind::button) {
    part->font = CreateFontFor(control.font);
    // FALSE skips an immediate redraw; the control uses the font while the Part keeps owning it.
    SendMessageW(part->handle, WM_SETFONT, reinterpret_cast<WPARAM>(part->font), FALSE);
  }
  if (control.kind == ControlKind::editBox) {
    // HandleCommon hands this brush back for WM_CTLCOLOREDIT.
    part->background = CreateSolidBrush(ColourOf(control.backgroundColour));
    SendMessageW(part->handle, EM_SETLIMITTEXT, 0, 0);  // no limit of its own
    // No margins inside the sunken edge, so the 40-pixel range boxes show all five digits.
    SendMessageW(part->handle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    if (control.inputMode == InputMode::password && control.maskCharacter) {
      // The mask character goes through unsigned char so a byte above 0x7F is not sign-extended.
      SendMessageW(part->handle, EM_SETPASSWORDCHAR,
                   static_cast<WPARAM>(static_cast<unsigned char>(control.maskCharacter)), 0);
    }
  }
  return true;
}

std::wstring ControlText(const Part& part) {
  // Parts without a control, that is top-level windows, have no control text.
  if (!part.control) return {};
  switch (part.control->kind) {
    case ControlKind::transparentLabel:
      return part.labelText;
    case ControlKind::editBox:
    case ControlKind::button:
      return WindowText(part.handle);
    // Picture boxes and picture buttons have no text.
    default:
      return {};
  }
}

void SetControlText(Part* part, const std::wstring& text) {
  if (!part->control) return;
  switch (part->control->kind) {
    case ControlKind::transparentLabel: {
      part->labelText = text;
      const ControlDescription& c = *part->control;
      // The label's area is in its parent's client coordinates, as RedrawWindow needs.
      RECT area = {c.x, c.y, c.x + c.width, c.y + c.height};
      // Picture buttons over the label draw what lies beneath them too.
      RedrawWindow(part->parent->handle, &area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      break;
    }
    case ControlKind::editBox:
    case ControlKind::button:
      // The edit box's own change notice is not a user's edit: the writer raises the event.
      SetPropW(part->handle, L"written", reinterpret_cast<HANDLE>(1));
      SetWindowTextW(part->handle, text.c_str());
      RemovePropW(part->handle, L"written");
      break;
    default:
      break;
  }
}
