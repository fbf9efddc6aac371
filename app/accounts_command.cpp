#include "app/accounts_command.h"

#include <algorithm>

#include "app/accounts_file.h"

namespace {

bool IsStored(const Text& name) {
  const TextArray names = StoredAccountNames();
  return std::any_of(names.begin(), names.end(), [&name](const Text& stored) {
    return ToLower(stored) == ToLower(name);  // as profile keys match
  });
}

CommandResult AddAccount(const Text& name, const LineReader& readLine) {
  const Text password = readLine("帐号“" + name + "”的密码：");
  if (password.empty()) return {1, Text(), "没有从标准输入读到密码，帐号没有保存。\n"};
  if (!StoreAccount(name, password)) {
    return {1, Text(), "无法写入帐号文件 accounts.ini，帐号“" + name + "”没有保存。\n"};
  }
  return {0, "已保存帐号“" + name + "”。\n", Text()};
}

CommandResult ListAccounts() {
  CommandResult result;
  for (const Text& name : StoredAccountNames()) result.output += name + "\n";
  return result;
}

CommandResult RemoveStoredAccount(const Text& name) {
  if (!IsStored(name)) return {1, Text(), "没有名为“" + name + "”的帐号。\n"};
  if (!RemoveAccount(name)) {
    return {1, Text(), "无法写入帐号文件 accounts.ini，帐号“" + name + "”没有删除。\n"};
  }
  return {0, "已删除帐号“" + name + "”。\n", Text()};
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
  return {};
}
