// GBK Text to and from Qt strings, through the code page crossing.
#pragma once

#include <QString>

#include "text/text.h"

QString ToQString(const Text& gbk);
// A character GBK lacks becomes '?'; the first of them goes to *lacking when given (else 0).
Text FromQString(const QString& text, char32_t* lacking = nullptr);
