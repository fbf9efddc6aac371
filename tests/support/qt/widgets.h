// Ways for the Qt window tests to reach the widgets a description became.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

// The widget a loaded window (by its description's name) or one of its controls became.
QWidget* WindowWidget(const char* name);
QWidget* ControlWidget(const char* window, const char* utf8Name);

// A control's place in its window's coordinates, and its middle there.
QPoint PlaceInWindow(const QWidget* control);
QPoint MiddleInWindow(const QWidget* control);

// Presses the left button at `at` in the window's coordinates, moves the mouse by `by` and
// releases it there, as a user drags; then lets the events settle.
void DragBy(QWidget* window, QPoint at, QPoint by);

// Saves a rendering of the window to build/screenshots/<file>.
void SaveScreenshot(const QImage& image, const char* file);
