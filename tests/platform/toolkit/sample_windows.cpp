/*
 * Builds each sample window's description once, on first use, and keeps a name-to-handler map that
 * the toolkit consults through Resolve. BindSampleHandlers replaces the whole map and installs the
 * resolver, so a test's Bind calls must come after it; SetUp calls it before each test. SetUp
 * starts the toolkit, binds the handlers, loads FirstWindow and settles. TearDown clears the
 * message watch, unloads both windows and settles again.
 */
#include "tests/platform/toolkit/sample_windows.h"

#include <map>

#include "platform/toolkit/message_watch.h"
#include "tests/support/toolkit_session.h"

namespace {

// A name that is missing and a name bound to nullptr both resolve to nullptr.
std::map<Text, Handler> handlers;

Handler Resolve(const Text& name) {
  auto found = handlers.find(name);
  return found == handlers.end() ? nullptr : found->second;
}

// Other controls name this box, 背景, as their parent, and a left-button press on it runs the Drag
// handler.
ControlDescription Surface(int width, int height) {
  return {.kind = ControlKind::pictureBox,
          .name = G("背景"),
          .width = width,
          .height = height,
          .border = false,
          .image = SampleImage("surface.png"),
          .onLeftButtonPressed = "Drag"};
}

// Each picture button is 20 x 20 at y = 5 and has three images. With x = 275 the close button ends
// at 295, inside the 300-wide window.
ControlDescription PictureButton(const char* name, int x, const char* handler) {
  return {.kind = ControlKind::pictureButton,
          .name = G(name),
          .parent = G("背景"),
          .x = x,
          .y = 5,
          .width = 20,
          .height = 20,
          .image = SampleImage("button_normal.png"),
          .hoverImage = SampleImage("button_hover.png"),
          .pressedImage = SampleImage("button_pressed.png"),
          .onClicked = handler};
}

WindowDescription MakeFirstWindow() {
  // closesWindow is set afterwards because PictureButton has no parameter for it.
  ControlDescription close = PictureButton("关闭", 275, "Close");
  close.closesWindow = true;
  return {.name = "FirstWindow",
          .caption = G("第一"),
          .width = 300,
          .height = 200,
          .icon = SampleImage("icon.png"),
          .controls = {
              Surface(300, 200),
              {.kind = ControlKind::transparentLabel,
               .name = G("标题"),
               .parent = G("背景"),
               .x = 10,
               .y = 5,
               .width = 200,
               .height = 20,
               .disabled = true,
               .text = G("标题")},
              {.kind = ControlKind::transparentLabel,
               .name = G("说明"),
               .parent = G("背景"),
               .x = 10,
               .y = 100,
               .width = 100,
               .height = 20,
               .text = G("说明")},
              {.kind = ControlKind::editBox,
               .name = G("输入"),
               .parent = G("背景"),
               .x = 10,
               .y = 40,
               .width = 150,
               .height = 24,
               .focusable = true,
               .onTextChanged = "TextChanged"},
              {.kind = ControlKind::editBox,
               .name = G("密码"),
               .parent = G("背景"),
               .x = 170,
               .y = 40,
               .width = 120,
               .height = 24,
               .focusable = true,
               .inputMode = InputMode::password,
               .maskCharacter = '*'},
              {.kind = ControlKind::button,
               .name = G("按钮"),
               .parent = G("背景"),
               .x = 10,
               .y = 150,
               .width = 80,
               .height = 30,
               .text = G("按一下"),
               .onClicked = "Clicked"},
              PictureButton("最小化", 250, "Minimise"),
              close,
          }};
}

// SecondWindow has only its background. It is positioned by its Created handler, "Placed".
WindowDescription MakeSecondWindow() {
  return {.name = "SecondWindow",
          .caption = G("第二"),
          .width = 200,
          .height = 100,
          .onCreated = "Placed",
          .controls = {Surface(200, 100)}};
}

}  // namespace

// The function-local static is built on the first call, and every later call returns that same
// object.
const WindowDescription& FirstWindow() {
  static const WindowDescription window = MakeFirstWindow();
  return window;
}

const WindowDescription& SecondWindow() {
  static const WindowDescription window = MakeSecondWindow();
  return window;
}

void BindSampleHandlers() {
  // Assignment replaces the whole map, so earlier Bind entries such as TextChanged are dropped.
  // Drag sends WM_NCLBUTTONDOWN with HTCAPTION, which is a press on the caption.
  handlers = {
      {"Drag", [] { SendWindowMessage(*EventWindow(), WM_NCLBUTTONDOWN, HTCAPTION, 0); }},
      {"Minimise", [] { WriteProperty(*EventWindow(), WindowState::minimised); }},
      {"Close", [] { UnloadWindow(*EventWindow()); }},
      {"Placed",
       [] {
         // If FirstWindow is not loaded, SecondWindow stays where it was created.
         if (!IsWindowLoaded(FirstWindow())) return;
         // Example: FirstWindow at left 100 with width 300 puts SecondWindow at left 405, with the
         // same top as FirstWindow.
         WriteProperty(SecondWindow(), NumberProperty::left,
                       ReadProperty(FirstWindow(), NumberProperty::left) +
                           ReadProperty(FirstWindow(), NumberProperty::width) + 5);
         WriteProperty(SecondWindow(), NumberProperty::top,
                       ReadProperty(FirstWindow(), NumberProperty::top));
       }},
  };
  // The resolver is installed only once the map is filled.
  SetHandlerResolver(Resolve);
}

// operator[] adds the name or overwrites its current handler.
void Bind(const Text& name, Handler handler) { handlers[name] = handler; }

// Example: SampleImage("icon.png") gives ":/toolkit_test/icon.png".
Text SampleImage(const char* file) { return Text(":/toolkit_test/") + file; }

// The toolkit starts before handlers are bound and the window is loaded. If the load fails, the
// ASSERT ends SetUp and the test body does not run.
void SampleWindowTest::SetUp() {
  StartToolkit();
  BindSampleHandlers();
  ASSERT_TRUE(LoadWindow(FirstWindow()));
  Settle();
}

void SampleWindowTest::TearDown() {
  // The watch is cleared first, so a callback that captures a finished test's locals cannot run
  // during unloading.
  WatchMessages(nullptr);
  UnloadWindow(FirstWindow());
  UnloadWindow(SecondWindow());
  Settle();
}
