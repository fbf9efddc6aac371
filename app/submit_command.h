// --submit: one account, or every stored one (--all), without a window.
#pragma once

#include "app/command_arguments.h"
#include "app/command_line.h"

// Sends the request's account (else the one in the settings file) with its password (from
// standard input, the accounts file or the settings file) and a step count (--steps, else drawn
// from --range, else from the stored 随机小/随机大 range). Prints the service's msg; status 0
// only when it said 数据提交成功, and then remembers the account as the window does. --all does
// this for each stored account, one line "NAME: msg" each, status 0 only when all were recorded.
// --scheduled runs it as the scheduler's daily run (retries, notification, run log).
CommandResult RunSubmitCommand(const SubmitRequest& request, const LineReader& readLine);

// The account and password to send: the request's account (else the settings file's), its
// password from standard input (--password-stdin, read through readLine), the accounts file or
// the settings file.
struct Credentials {
  Text account = {};
  Text password = {};
  Text problem = {};      // when no password could be had: why (then nothing is sent)
  bool badInput = false;  // the problem is what was typed: refused like a bad argument
};
Credentials FindCredentials(const SubmitRequest& request, const LineReader& readLine);
