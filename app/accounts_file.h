// The accounts of `--accounts`: accounts.ini beside user.ini, one section [帐号] with a line
// name=password per account, the password in user.ini's stored form (scrambled, never in clear).
// Written through the profile calls: replaced whole on every change, 0600 when first made.
// Names match without regard to ASCII case, as profile keys do.
#pragma once

#include <optional>

#include "text/text.h"

// DataDirectory + "\accounts.ini", built anew on every call.
Text AccountsPath();

// Why name cannot be an account of the file (GBK, one sentence), or empty when it can: names are
// not empty, have no blanks at either end, no control characters, and none of '[', ']', '='
// (nor a leading ';'), so that each stays one line of the file.
Text AccountNameProblem(const Text& name);

// Stores name with password, replacing an account of that name. Creates the settings folder
// when missing. False when nothing was written (a refused name, an unwritable file or folder).
bool StoreAccount(const Text& name, const Text& password);

// The names, in the order they were first stored.
TextArray StoredAccountNames();

// The password stored for name; none when there is no such account or its stored form does not
// read back (edited by hand).
std::optional<Text> StoredAccountPassword(const Text& name);

// Removes the account's line (true also when there was none); false when the file could not be
// written.
bool RemoveAccount(const Text& name);
