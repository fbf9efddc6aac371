/*
 * Places the settings lock file, settings.lock, inside DataDirectory.
 */
#include "app/settings_lock.h"

#include "app/data_directory.h"

SettingsLock::SettingsLock() : lock_((DataDirectory + "\\settings.lock").c_str()) {}
