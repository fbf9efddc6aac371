#include "app/accounts_file.h"

#include <vector>

#include "app/data_directory.h"
#include "app/settings_file.h"
#include "platform/files/files.h"
#include "submit/password_scramble.h"

namespace {

const Text kAccountsSection = "帐号";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Text AccountsPath() { return DataDirectory + "\\accounts.ini"; }

Text AccountNameProblem(const Text& name) {
  if (name.empty()) return "帐号名不能为空。";
  if (IsBlank(name.front()) || IsBlank(name.back())) return "帐号名的首尾不能是空格。";
  if (name.front() == ';') return "帐号名不能以“;”开头。";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte >= 0x81 && i + 1 < name.size()) {
      ++i;  // a double-byte character: its trail byte may be any of the bytes below
    } else if (byte < 0x20 || byte == 0x7F) {
      return "帐号名不能含有控制字符或换行。";
    } else if (byte == '[' || byte == ']' || byte == '=') {
      return "帐号名不能含有“[”、“]”或“=”。";
    }
  }
  return Text();
}

bool StoreAccount(const Text& name, const Text& password) {
  if (!AccountNameProblem(name).empty()) return false;
  const Text path = AccountsPath();
  if (!PathExists(path)) EnsureDirectoryPath(path);
  return WritePrivateProfileStringA(kAccountsSection.c_str(), name.c_str(),
                                    ScramblePassword(password, kPasswordKeyText).c_str(),
                                    path.c_str());
}

TextArray StoredAccountNames() {
  const Text path = AccountsPath();
  // A listing cut short comes back as size - 2 bytes: ask again with more room.
  for (std::uint32_t size = 4096;; size *= 2) {
    std::vector<char> buffer(size);
    std::uint32_t count = GetPrivateProfileStringA(kAccountsSection.c_str(), nullptr, nullptr,
                                                   buffer.data(), size, path.c_str());
    if (count == size - 2 && size < (1u << 26)) continue;
    TextArray names;
    for (std::uint32_t at = 0; at < count && buffer[at] != '\0';) {
      names.emplace_back(buffer.data() + at);
      at += static_cast<std::uint32_t>(names.back().size()) + 1;
    }
    return names;
  }
}

std::optional<Text> StoredAccountPassword(const Text& name) {
  if (!AccountNameProblem(name).empty()) return std::nullopt;
  Text stored = ReadIniValue(AccountsPath(), kAccountsSection, name);
  if (stored.empty()) return std::nullopt;
  Text password = UnscramblePassword(stored, kPasswordKeyText);
  if (password.empty()) return std::nullopt;
  return password;
}

bool RemoveAccount(const Text& name) {
  if (!AccountNameProblem(name).empty()) return false;
  return WritePrivateProfileStringA(kAccountsSection.c_str(), name.c_str(), nullptr,
                                    AccountsPath().c_str());
}
