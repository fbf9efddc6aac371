/*
 * Sets up the program's windows for tests only once, binds the program's handlers but the
 * submission, and unloads both windows before letting events settle.
 */
#include "tests/support/gui_support.h"

#include <QApplication>

#include "app/handlers.h"
#include "app/settings_file.h"
#include "forms/forms.h"

void StartGui() {
  if (qApp) return;
  StartToolkit();
  SetHandlerResolver(WindowHandlers);
  SetDataDirectory();
}

Handler WindowHandlers(const Text& name) {
  return name == "SubmitSteps" ? nullptr : FindHandler(name);
}

void UnloadAll() {
  UnloadWindow(MainWindow);
  UnloadWindow(HelpWindow);
  Settle();
}
