/*
 * Parses the step-service command line and runs one command: starting the server, adding, inviting
 * or listing accounts, or printing an account's steps. RunCommandLine first answers --help or
 * --version wherever they appear, then Split separates positional words from --name value pairs.
 * The shape of the words selects a command, and CheckOptions checks the options against that
 * command's required and optional names before its handler runs. Handlers open an AccountStore
 * from --db, print results on standard output and complaints on standard error, and return 0 or 1;
 * wrong usage goes through Usage and returns 2.
 */
#include "service/cli.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "service/account_store.h"
#include "service/invitations.h"
#include "service/password_hash.h"
#include "service/query.h"
#include "service/server.h"
#include "service/utf8.h"

namespace step_service {
namespace {

// Printed on standard error after a usage complaint, and on standard output when help is asked
// for.
constexpr const char* kUsage =
    "usage:\n"
    "  step-service serve --listen HOST:PORT --cert FILE --key FILE --db STORE\n"
    "                     [--port-file FILE] [--idle-timeout SECONDS]\n"
    "                     [--request-timeout SECONDS] [--max-connections N]\n"
    "                     [--trusted-proxy ADDRESS[,ADDRESS...]]\n"
    "                     [--metrics-listen HOST:PORT]  (plain HTTP /metrics; keep it private)\n"
    "  step-service account add NAME --db STORE   (password on standard input)\n"
    "  step-service account list --db STORE\n"
    "  step-service account invite NAME --db STORE [--days N] [--url https://HOST]\n"
    "                     (prints a one-time link where NAME chooses a password; 7 days)\n"
    "  step-service steps NAME --db STORE\n"
    "  step-service [COMMAND] --help | --version\n"
    "STORE is a SQLite file (made when missing) or a PostgreSQL URI, postgresql://...\n"
    "PORT 0 picks a free port; the one chosen is printed as \"listening on HOST:PORT\".\n";

// An empty complaint prints only the usage text; the result is always 2, the wrong-usage status.
int Usage(const std::string& complaint) {
  if (!complaint.empty()) std::fprintf(stderr, "step-service: %s\n", complaint.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// Positional words and --option values of one command.
struct Arguments {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
};

// A word starting with "--" always takes the next argument as its value, even one that starts with
// "--": "--db --days" stores "--days" under "db". Option names are kept without their dashes, a
// repeated name fails, and argv[0] is skipped.
bool Split(int argc, char** argv, Arguments& arguments, std::string& complaint) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("--", 0) != 0) {
      arguments.words.push_back(word);
    } else if (i + 1 >= argc) {
      complaint = word + " needs a value";
      return false;
    } else if (!arguments.options.emplace(word.substr(2), argv[++i]).second) {
      complaint = word + " given twice";
      return false;
    }
  }
  return true;
}

// Fails with a complaint when an option outside `allowed` was given or a required one is missing.
bool CheckOptions(const Arguments& arguments, const std::vector<std::string>& required,
                  const std::vector<std::string>& optional, std::string& complaint) {
  // Unknown options are checked before missing required ones, so when both occur the complaint
  // names the unknown one.
  for (const auto& [name, value] : arguments.options) {
    if (std::find(required.begin(), required.end(), name) == required.end() &&
        std::find(optional.begin(), optional.end(), name) == optional.end()) {
      complaint = "unknown option --" + name;
      return false;
    }
  }
  for (const auto& name : required) {
    if (!arguments.options.contains(name)) {
      complaint = "--" + name + " is required";
      return false;
    }
  }
  return true;
}

// Account names travel in the query as UTF-8 and appear in logs: printable UTF-8, bounded.
// Says so when `name` is not.
bool IsAcceptableName(const std::string& name) {
  // The bound is in bytes, not characters, so a multibyte name reaches it sooner.
  bool acceptable = !name.empty() && name.size() <= kMaxParameterBytes && IsValidUtf8(name);
  // Rejects control bytes below 0x20 and DEL; bytes of 0x80 and above pass, since the UTF-8 check
  // has already vetted them.
  for (const char c : name) acceptable &= static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
  if (!acceptable) {
    std::fprintf(stderr, "step-service: an account name is 1 to %zu bytes of printable UTF-8\n",
                 kMaxParameterBytes);
  }
  return acceptable;
}

// The exit status of a command that made something for the account `name`.
int MadeStatus(StoreResult result, const std::string& name) {
  // Only kExists is reported here; the store writes its own failures to standard error, and any
  // result other than kDone exits with 1.
  if (result == StoreResult::kExists) {
    std::fprintf(stderr, "step-service: account %s exists already\n", name.c_str());
  }
  return result == StoreResult::kDone ? 0 : 1;
}

// The first line of standard input, without its line end; the terminal does not echo it.
bool ReadPassword(std::string& password) {
  // Echo is turned off and restored only when stdin is a terminal whose settings could be read, so
  // piped input is read as is and there is always a saved state to restore.
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    std::fputs("password: ", stderr);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input that arrived but was not yet read, so anything typed before
    // the prompt is dropped.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  // Succeeds when a whole line was read, or when characters came before end of input without a
  // newline; empty input gives false.
  const bool read = static_cast<bool>(std::getline(std::cin, password)) || !password.empty();
  if (terminal) {
    // Echo is restored before any check of the result, so a failed read never leaves the terminal
    // silent.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  // A CRLF line end leaves a '\r' behind: "secret\r\n" yields "secret".
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return read;
}

int AddAccount(const std::string& name, const std::string& location) {
  if (!IsAcceptableName(name)) return 1;
  std::string password;
  // The password is checked before the store is opened, so bad input never creates a new SQLite
  // file.
  if (!ReadPassword(password) || password.empty() || password.size() > kMaxParameterBytes ||
      !IsValidUtf8(password)) {
    std::fprintf(stderr,
                 "step-service: give the password, 1 to %zu bytes of UTF-8, as the first line "
                 "of standard input\n",
                 kMaxParameterBytes);
    return 1;
  }
  // create is set so the first account added can start a new SQLite store.
  const auto store = AccountStore::Open(location, {.create = true});
  if (!store) return 1;
  const auto hash = HashPassword(password);
  if (!hash) {
    std::fputs("step-service: cannot hash the password\n", stderr);
    return 1;
  }
  return MadeStatus(store->AddAccount(name, *hash), name);
}

int InviteAccount(const std::string& name, const Arguments& arguments) {
  if (!IsAcceptableName(name)) return 1;
  int days = 7;
  if (arguments.options.contains("days")) {
    const std::string& text = arguments.options.at("days");
    // At most three digits keeps std::stoi far from overflow; "30" gives 30 days, while "0" and
    // "400" are rejected.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) < 1 ||
        std::stoi(text) > 365) {
      return Usage("--days takes a number from 1 to 365");
    }
    days = std::stoi(text);
  }
  std::string url = arguments.options.contains("url") ? arguments.options.at("url") : "";
  while (!url.empty() && url.back() == '/') url.pop_back();
  const auto store = AccountStore::Open(arguments.options.at("db"), {.create = true});
  if (!store) return 1;
  const auto now = std::chrono::system_clock::now();
  std::string token;
  // The invitation expires the given number of whole days from now, 7 by default.
  const StoreResult invited = Invite(*store, name, now, now + std::chrono::days(days), token);
  if (invited == StoreResult::kDone) {
    // The link goes to standard output and the note to standard error, so the link alone can be
    // captured.
    std::printf("%s%s%s\n", url.c_str(), std::string(kJoinPath).c_str(), token.c_str());
    std::fprintf(stderr,
                 "step-service: the link above lets %s choose a password, once, within %d "
                 "day%s\n",
                 name.c_str(), days, days == 1 ? "" : "s");
  }
  return MadeStatus(invited, name);
}

int ListAccounts(const std::string& location) {
  // Opened without create, so a missing SQLite file is an error rather than an empty store.
  const auto store = AccountStore::Open(location);
  if (!store) return 1;
  std::vector<AccountInfo> accounts;
  if (store->ListAccounts(accounts) != StoreResult::kDone) return 1;
  for (const auto& account : accounts) {
    std::printf("%s\t%s\n", account.name.c_str(), account.createdAt.c_str());
  }
  return 0;
}

int ListSteps(const std::string& name, const std::string& location) {
  const auto store = AccountStore::Open(location);
  if (!store) return 1;
  std::vector<DayRecord> days;
  // An empty sinceDay asks for every recorded day, newest first.
  switch (store->ListSteps(name, {}, days)) {
    case StoreResult::kDone:
      for (const auto& day : days) {
        std::printf("%s\t%d\t%s\n", day.day.c_str(), day.steps, day.setAt.c_str());
      }
      return 0;
    case StoreResult::kNotFound:
      std::fprintf(stderr, "step-service: no account %s\n", name.c_str());
      return 1;
    default:
      return 1;
  }
}

// Splits at the last colon, so "[::1]:8443" gives host "::1" and port 8443. An empty host or port
// is rejected, and brackets are stripped only when both are present around at least one character.
// Up to five digits up to 65535 are accepted, including 0.
bool ParseListen(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string digits = text.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  port = std::stoi(digits);
  return port <= 65535;
}

int RunServe(const Arguments& arguments) {
  std::string complaint;
  // serve needs listen, cert, key and db; the six others are optional.
  if (!CheckOptions(arguments, {"listen", "cert", "key", "db"},
                    {"port-file", "idle-timeout", "request-timeout", "max-connections",
                     "trusted-proxy", "metrics-listen"},
                    complaint)) {
    return Usage(complaint);
  }
  ServeOptions options;
  if (!ParseListen(arguments.options.at("listen"), options.host, options.port)) {
    return Usage("--listen takes HOST:PORT, e.g. 127.0.0.1:8443");
  }
  if (arguments.options.contains("metrics-listen") &&
      !ParseListen(arguments.options.at("metrics-listen"), options.metricsHost,
                   options.metricsPort)) {
    return Usage("--metrics-listen takes HOST:PORT, e.g. 127.0.0.1:9464");
  }
  options.certFile = arguments.options.at("cert");
  options.keyFile = arguments.options.at("key");
  options.dbFile = arguments.options.at("db");
  if (arguments.options.contains("port-file")) options.portFile = arguments.options.at("port-file");
  // Each number option: 1 to 9999 (seconds) or 1 to 99999 (connections).
  const struct {
    const char* name;
    size_t digits;
    int& value;
  } numbers[] = {{"idle-timeout", 4, options.idleTimeoutSeconds},
                 {"request-timeout", 4, options.requestTimeoutSeconds},
                 {"max-connections", 5, options.maxConnections}};
  for (const auto& number : numbers) {
    if (!arguments.options.contains(number.name)) continue;
    const std::string& text = arguments.options.at(number.name);
    if (text.empty() || text.size() > number.digits ||
        text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) == 0) {
      return Usage(std::string("--") + number.name + " takes a number from 1 to " +
                   std::string(number.digits, '9'));
    }
    number.value = std::stoi(text);
  }
  if (arguments.options.contains("trusted-proxy")) {
    std::string_view list = arguments.options.at("trusted-proxy");
    while (!list.empty()) {
      const size_t comma = list.find(',');
      // Empty items are skipped: "a,,b," yields a and b; with no comma left, the rest of the list
      // is the last item.
      if (comma != 0) options.trustedProxies.emplace_back(list.substr(0, comma));
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
  }
  // Serve's result becomes the exit status.
  return Serve(options);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // Asking for help or the version is answered whatever else the line holds.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h" || (argc == 2 && word == "help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (word == "--version") {
      std::puts("step-service " STEP_SERVICE_VERSION);
      return 0;
    }
  }
  Arguments arguments;
  std::string complaint;
  if (!Split(argc, argv, arguments, complaint)) return Usage(complaint);
  const std::vector<std::string>& words = arguments.words;
  if (words.empty()) return Usage("no command given");
  const std::string& command = words[0];
  if (command != "serve" && command != "account" && command != "steps") {
    return Usage("unknown command " + command);
  }

  // serve is accepted only as the sole word; its settings all come from options.
  if (words == std::vector<std::string>{"serve"}) return RunServe(arguments);
  const bool accountAdd = words.size() == 3 && command == "account" && words[1] == "add";
  const bool accountList = words.size() == 2 && command == "account" && words[1] == "list";
  const bool accountInvite = words.size() == 3 && command == "account" && words[1] == "invite";
  // steps takes exactly one name after the command.
  const bool steps = words.size() == 2 && command == "steps";
  if (!accountAdd && !accountList && !accountInvite && !steps) {
    return Usage(command == "serve"     ? "serve takes options only"
                 : command == "account" ? "account takes add NAME, list or invite NAME"
                                        : "steps takes one account NAME");
  }

  // Only invite accepts options beyond --db, so it is checked before the shared check below.
  if (accountInvite) {
    if (!CheckOptions(arguments, {"db"}, {"days", "url"}, complaint)) return Usage(complaint);
    return InviteAccount(words[2], arguments);
  }
  if (!CheckOptions(arguments, {"db"}, {}, complaint)) return Usage(complaint);
  const std::string& location = arguments.options.at("db");
  if (accountAdd) return AddAccount(words[2], location);
  if (accountList) return ListAccounts(location);
  // The only case left is steps, whose account name is the second word.
  return ListSteps(words[1], location);
}

}  // namespace step_service
