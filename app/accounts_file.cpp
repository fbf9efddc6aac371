/*
 * Keeps stored accounts as keys of one section of an ini file, read and written through the
 * private-profile calls. Names are checked against rules that keep each account on one key line.
 * Passwords are scrambled with the settings file's key before writing and unscrambled on reading.
 * Every change goes through one helper, which takes the settings lock, narrows the file to its
 * owner and then sets or deletes the key.
 */
#include "app/accounts_file.h"

#include <vector>

#include "app/data_directory.h"
#include "app/settings_file.h"
#include "app/settings_lock.h"
#include "platform/files/files.h"
#include "submit/password_scramble.h"

namespace {

const Text kAccountsSection = "帐号";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The single-byte characters of GBK text: a double-byte character's trail byte may be '[' or ']'.
Text SingleByteCharacters(const Text& text) {
  // Skips the byte after any lead byte of 0x81 or above, so a trail byte that happens to be '[' or
  // ']' is not taken for one; a lead byte at the very end is kept. Example: the bytes 0x81 0x5B
  // 0x41 give just "A".
  Text singles;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) {
      ++i;
    } else {
      singles += text[i];
    }
  }
  return singles;
}

// Sets (value) or removes (null) name's line under the settings lock, narrowing the file first.
PasswordFileWrite ChangeAccountLine(const Text& name, const char* value) {
  const Text path = AccountsPath();
  // The lock is held until return, across both the narrowing and the write.
  SettingsLock lock;
  PasswordFileWrite write;
  write.narrowed = NarrowToOwner(path.c_str());
  write.written =
      WritePrivateProfileStringA(kAccountsSection.c_str(), name.c_str(), value, path.c_str());
  return write;
}

}  // namespace

Text AccountsPath() { return DataDirectory + "\\accounts.ini"; }

Text SendableNameProblem(const Text& name) {
  for (char c : SingleByteCharacters(name)) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "帐号名不能含有控制字符或换行。";
  }
  return Text();
}

Text AccountNameProblem(const Text& name) {
  if (name.empty()) return "帐号名不能为空。";
  if (IsBlank(name.front()) || IsBlank(name.back())) return "帐号名的首尾不能是空格。";
  if (name.front() == ';') return "帐号名不能以“;”开头。";
  if (Text problem = SendableNameProblem(name); !problem.empty()) return problem;
  if (SingleByteCharacters(name).find_first_of("[]=") != Text::npos) {
    return "帐号名不能含有“[”、“]”或“=”。";
  }
  return Text();
}

PasswordFileWrite StoreAccount(const Text& name, const Text& password) {
  // A refused name returns a value-initialised PasswordFileWrite without touching the file.
  if (!AccountNameProblem(name).empty()) return {};
  const Text path = AccountsPath();
  // The folder is created only when the file is absent, before the profile write.
  if (!PathExists(path)) EnsureDirectoryPath(path);
  return ChangeAccountLine(name, ScramblePassword(password, kPasswordKeyText).c_str());
}

TextArray StoredAccountNames() {
  const Text path = AccountsPath();
  // A listing cut short comes back as size - 2 bytes: ask again with more room.
  for (std::uint32_t size = 4096;; size *= 2) {
    std::vector<char> buffer(size);
    std::uint32_t count = GetPrivateProfileStringA(kAccountsSection.c_str(), nullptr, nullptr,
                                                   buffer.data(), size, path.c_str());
    // Retries with a doubled buffer while the count equals size - 2, from 4096 bytes up to 1 <<
    // 26. At that size, a listing that was cut short is parsed as it stands.
    if (count == size - 2 && size < (1u << 26)) continue;
    TextArray names;
    // The listing is a run of names, each ending in '\0', with one more '\0' at the end. Each step
    // jumps past a name and its terminator, and either an empty name or the count ends the walk.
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
  // An absent key and a stored form that unscrambles to nothing both count as no account.
  if (stored.empty()) return std::nullopt;
  Text password = UnscramblePassword(stored, kPasswordKeyText);
  if (password.empty()) return std::nullopt;
  return password;
}

PasswordFileWrite RemoveAccount(const Text& name) {
  if (!AccountNameProblem(name).empty()) return {};
  // A null value makes the profile call delete the key.
  return ChangeAccountLine(name, nullptr);
}
