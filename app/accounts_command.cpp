/*
 * Carries out the three --accounts verbs on the accounts file. add reads one password line through
 * the caller's LineReader, checks it and stores it scrambled. list prints the stored names one per
 * line. remove first checks that the name is stored and then deletes its line. add and remove both
 * turn the file write's outcome into a CommandResult through one helper, so a permissions notice
 * and a failed write are reported the same way.
 */
#include "app/accounts_command.h"

#include <algorithm>

#include "app/accounts_file.h"

namespace {

// Reads the stored names afresh on each call and compares both sides lowered, so "Bob" is found
// when "bob" was stored. As a result, removing an unknown name returns status 1 before any write.
bool IsStored(const Text& name) {
  const TextArray names = StoredAccountNames();
  return std::any_of(names.begin(), names.end(), [&name](const Text& stored) {
    return ToLower(stored) == ToLower(name);  // as profile keys match
  });
}

// What the command line says of a change of accounts.ini, beside its own result.
CommandResult Reported(const PasswordFileWrite& write, const Text& done, const Text& notDone) {
  // Starts from status 0 with empty texts. The narrowing notice goes to errors even when the write
  // then succeeds, and a failed write appends its message after that notice and sets status 1.
  CommandResult result;
  if (write.narrowed) result.errors = NarrowedNotice("accounts.ini");
  if (write.written) {
    result.output = done;
  } else {
    result.status = 1;
    result.errors += notDone;
  }
  return result;
}

CommandResult AddAccount(const Text& name, const LineReader& readLine) {
  const InputLine line = readLine("帐号“" + name + "”的密码：");
  // An empty line means the end of input or nothing typed; nothing is stored and the status is 1.
  if (line.gbk.empty()) return {1, Text(), "没有从标准输入读到密码，帐号没有保存。\n"};
  // A password with a character GBK cannot hold, or one too long to have been read whole, is
  // refused with status 2, the status used for bad arguments.
  if (Text problem = PasswordInputProblem(line); !problem.empty()) {
    return {2, Text(), problem + "帐号没有保存。\n"};
  }
  return Reported(StoreAccount(name, line.gbk), "已保存帐号“" + name + "”。\n",
                  "无法写入帐号文件 accounts.ini，帐号“" + name + "”没有保存。\n");
}

CommandResult ListAccounts() {
  CommandResult result;
  for (const Text& name : StoredAccountNames()) result.output += name + "\n";
  return result;
}

CommandResult RemoveStoredAccount(const Text& name) {
  if (!IsStored(name)) return {1, Text(), "没有名为“" + name + "”的帐号。\n"};
  return Reported(RemoveAccount(name), "已删除帐号“" + name + "”。\n",
                  "无法写入帐号文件 accounts.ini，帐号“" + name + "”没有删除。\n");
}

}  // namespace

CommandResult RunAccountsCommand(AccountsAction action, const Text& name,
                                 const LineReader& readLine) {
  switch (action) {
    case AccountsAction::add:
      return AddAccount(name, readLine);
    case AccountsAction::list:
      return ListAccounts();
    case AccountsAction::remove:
      return RemoveStoredAccount(name);
  }
  // Reached only for a value outside the three enumerators; it gives status 0 and no text.
  return {};
}
