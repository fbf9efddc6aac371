// Text from outside the program: typed into a window, passed on the command line, or sent by the
// step service.
#pragma once

#include "text/text.h"

// Why the text `what` names (帐号, 密码 ...) cannot be used, given the first character of it GBK
// cannot hold (lacking, as the toolkit or console reports it): that character by its code point,
// e.g. "帐号中的字符 U+D55C 无法使用：只能使用 GBK 字符集中的字符。"; empty when lacking is 0.
// Such a character would travel and be stored as '?', so a different account or password.
Text LackingCharacterProblem(const Text& what, char32_t lacking);

// text with every control character (bytes below 0x20, and 0x7F) written as \xHH, so that a
// message from elsewhere can neither steer a terminal nor break a line of a log.
Text WithControlsEscaped(const Text& text);
