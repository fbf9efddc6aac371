/*
 * Stores the account and its scrambled password in the settings file under the settings lock, and
 * reports separately whether the file was narrowed to its owner and whether both values were
 * written.
 */
#include "app/remembered_account.h"

#include "app/settings_lock.h"
#include "platform/files/files.h"
#include "submit/password_scramble.h"

PasswordFileWrite RememberAccount(const Text& account, const Text& password) {
  SettingsLock lock;
  PasswordFileWrite write;
  // Before the password goes in, not after.
  write.narrowed = NarrowToOwner(SettingsPath().c_str());
  write.written = WriteIniValue(SettingsPath(), kSettingsSection, kAccountKey, account) &&
                  WriteIniValue(SettingsPath(), kSettingsSection, kStoredPasswordKey,
                                ScramblePassword(password, kPasswordKeyText));
  return write;
}
