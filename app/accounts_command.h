// --accounts add NAME | list | remove NAME: the accounts --submit --all sends for.
#pragma once

#include "app/command_arguments.h"
#include "app/command_line.h"

// add: the password from standard input (first line), stored scrambled; a stored name is
// replaced. list: the names, one a line, never a password. remove: status 1 for a name not
// stored. A file that cannot be written: status 1 and why.
CommandResult RunAccountsCommand(AccountsAction action, const Text& name,
                                 const LineReader& readLine);
