// The accounts of `--accounts`: accounts.ini beside user.ini, one section [帐号] with a line
// name=password per account, the password in user.ini's stored form (scrambled, never in clear).
// Written through the profile calls: replaced whole on every change, 0600 when first made.
// Names match without regard to ASCII case, as profile keys do.
#pragma once

#include <optional>

#include "app/settings_file.h"
#include "text/text.h"

// DataDirectory + "\accounts.ini", built anew on every call.
Text AccountsPath();

// Why name cannot be sent as an account (GBK, one sentence), or empty when it can: no control
// characters or line breaks, which would reach the service as some other name.
Text SendableNameProblem(const Text& name);

// Why name cannot be an account of the file (GBK, one sentence), or empty when it can: names are
// sendable, not empty, have no blanks at either end, and none of '[', ']', '=' (nor a leading
// ';'), so that each stays one line of the file.
Text AccountNameProblem(const Text& name);

// Stores name with password, replacing an account of that name, under the settings lock; a file
// others could read is narrowed to its owner first. Creates the settings folder when missing.
// Not written: a refused name, an unwritable file or folder.
PasswordFileWrite StoreAccount(const Text& name, const Text& password);

// The names, in the order they were first stored.
TextArray StoredAccountNames();

// The password stored for name; none when there is no such account or its stored form does not
// read back (edited by hand).
std::optional<Text> StoredAccountPassword(const Text& name);

// Removes the account's line (written also when there was none), under the settings lock; a
// file others could read is narrowed to its owner first. Not written: the file could not be.
PasswordFileWrite RemoveAccount(const Text& name);
