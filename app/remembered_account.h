// What is remembered once the step service has recorded a count: the account and its password,
// scrambled, in the settings file -- the same for the window and the command line.
#pragma once

#include "app/settings_file.h"
#include "text/text.h"

// Writes 帐号 = account, then 密码 = the stored form of password, into SettingsPath(), holding
// the settings lock for both; a settings file others could read is first narrowed to its owner.
PasswordFileWrite RememberAccount(const Text& account, const Text& password);
