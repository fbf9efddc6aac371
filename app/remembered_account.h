// What is remembered once the step service has recorded a count: the account and its password,
// scrambled, in the settings file -- the same for the window and the command line.
#pragma once

#include "text/text.h"

// Writes 帐号 = account, then 密码 = the stored form of password, into SettingsPath(). Failed
// writes go unnoticed, as every settings write does.
void RememberAccount(const Text& account, const Text& password);
