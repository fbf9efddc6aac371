/*
 * Test fixture for driving the main window in GUI tests. SetUp starts the GUI, points HOME at the
 * fixture's temporary folder and appends every shown message to messages; TearDown unloads the
 * windows and drops the watcher. The helpers read or write MainWindow's text boxes by name, click
 * a control and settle, and read or write the user.ini bytes under that temporary home.
 */
#include "tests/app/window_fixture.h"

#include <QDir>
#include <QTest>

#include <fstream>
#include <sstream>

#include "app/handlers.h"
#include "app/settings_file.h"
#include "forms/forms.h"

void WindowFixture::SetUp() {
  StartGui();
  SetHandlerResolver(FindHandler);
  qputenv("HOME", home_.path().toLocal8Bit());
  SetDataDirectory();
  WatchMessages([this](const ShownMessage& message) { messages.push_back(message); });
}

void WindowFixture::TearDown() {
  UnloadAll();
  // The watcher captures this, so it is cleared before the fixture goes away.
  WatchMessages(nullptr);
}

void WindowFixture::StartMainWindow() {
  ASSERT_TRUE(LoadWindow(MainWindow));
  Settle();
}

Text WindowFixture::Box(const char* name) {
  return ReadProperty({MainWindow, G(name)}, TextProperty::text);
}

void WindowFixture::SetBox(const char* name, const char* utf8Value) {
  WriteProperty({MainWindow, G(name)}, TextProperty::text, G(utf8Value));
}

void WindowFixture::Click(const char* window, const char* control) {
  QWidget* widget = ControlWidget(window, control);
  ASSERT_NE(widget, nullptr) << control;
  QTest::mouseClick(widget, Qt::LeftButton);
  Settle();
}

// The path lies below the temporary HOME set in SetUp, so no test reads or writes another's
// settings.
std::string WindowFixture::SettingsFolder() const {
  return home_.path().toStdString() + "/Documents/Vormeth";
}

// When user.ini does not exist yet, the result is an empty string.
std::string WindowFixture::SettingsFileBytes() const {
  std::ifstream file(SettingsFolder() + "/user.ini", std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WindowFixture::WriteSettingsFile(const std::string& bytes) const {
  // mkpath makes the folder on a fresh home first, or the write would fail.
  QDir().mkpath(QString::fromStdString(SettingsFolder()));
  std::ofstream(SettingsFolder() + "/user.ini", std::ios::binary) << bytes;
}

// Each line goes through G and ends with CRLF: {"[a]", "k=v"} gives two CRLF-ended lines.
std::string IniLines(const std::vector<const char*>& utf8Lines) {
  std::string lines;
  for (const char* line : utf8Lines) lines += G(line) + "\r\n";
  return lines;
}
