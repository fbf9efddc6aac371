#include "app/remembered_account.h"

#include "app/settings_file.h"
#include "submit/password_scramble.h"

void RememberAccount(const Text& account, const Text& password) {
  WriteIniValue(SettingsPath(), kSettingsSection, kAccountKey, account);
  WriteIniValue(SettingsPath(), kSettingsSection, kStoredPasswordKey,
                ScramblePassword(password, kPasswordKeyText));
}
