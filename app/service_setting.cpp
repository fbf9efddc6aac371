/*
 * Decides which step service is in force: the user's service.ini, then the system-wide one, then
 * the built-in host. A file is passed over when its address or authority file cannot be used, and
 * the reasons are gathered in skipped. ServiceHostOf checks addresses both for stored files and
 * for the --service command. Tests redirect the system folder through systemFolderForTests.
 */
#include "app/service_setting.h"

#include "app/app_testing.h"
#include "app/data_directory.h"
#include "app/settings_file.h"
#include "platform/files/files.h"
#include "submit/step_service.h"

const Text kServiceSection = "步数服务";
const Text kServiceAddressKey = "地址";
const Text kServiceAuthorityKey = "证书";

namespace {

const Text kScheme = "https://";
std::optional<Text> systemFolderForTests;

Text SystemServicePath() {
  if (systemFolderForTests) return *systemFolderForTests + "\\service.ini";
  char folder[MAX_PATH] = {};
  if (!GetSystemSettingsFolderA(folder, sizeof folder)) return Text();
  return Text(folder) + "\\service.ini";
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// The file an authority key names: a bare name lies beside the service.ini that names it.
Text AuthorityPathOf(const Text& iniPath, const Text& name) {
  // A name holding a backslash, slash or colon is a path of its own; otherwise ca.pem, named in
  // C:\Data\service.ini, gives C:\Data\ca.pem.
  if (name.find_first_of("\\/:") != Text::npos) return name;
  return iniPath.substr(0, iniPath.rfind('\\') + 1) + name;
}

// The setting service.ini at path gives; none when it has no address (skipped stays empty) or
// cannot be used (skipped says why).
std::optional<ServiceSetting> SettingOf(const Text& path, ServiceOrigin origin, Text* skipped) {
  // An empty path, as when the system folder is unknown, counts as no file, and so does an empty
  // address; skipped is left untouched in both cases.
  if (path.empty()) return std::nullopt;
  const Text address = TrimText(ReadIniValue(path, kServiceSection, kServiceAddressKey));
  if (address.empty()) return std::nullopt;
  const Text shown = ShownPathA(path.c_str());
  ServiceSetting setting;
  Text problem;
  std::optional<Text> host = ServiceHostOf(address, &problem);
  if (!host) {
    *skipped = shown + " 中的地址“" + address + "”不可用：" + problem;
    return std::nullopt;
  }
  setting.origin = origin;
  setting.host = *host;
  setting.file = path;
  const Text authority = TrimText(ReadIniValue(path, kServiceSection, kServiceAuthorityKey));
  if (!authority.empty()) {
    setting.authorityFile = AuthorityPathOf(path, authority);
    // A file is accepted when it can be read and contains at least one BEGIN CERTIFICATE marker;
    // nothing more is checked here.
    if (!ReadWholeFileA(setting.authorityFile.c_str(), &setting.authority) ||
        setting.authority.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
      *skipped = shown + " 所指的证书文件 " + ShownPathA(setting.authorityFile.c_str()) +
                 " 不存在或其中没有证书。";
      return std::nullopt;
    }
  }
  return setting;
}

}  // namespace

Text UserServicePath() { return DataDirectory + "\\service.ini"; }

Text UserServiceAuthorityPath() { return DataDirectory + "\\service.pem"; }

std::optional<Text> ServiceHostOf(const Text& address, Text* problem) {
  const Text lower = ToLower(address);
  if (!TextStartsWith(lower, kScheme)) {
    *problem = TextStartsWith(lower, "http://")
                   ? "只能使用 https:// 地址：步数和密码不能不加密地发送。"
                   : "地址须写成 https://主机[:端口]，例如 https://steps.example.org。";
    return std::nullopt;
  }
  Text host = address.substr(kScheme.size());
  // One trailing slash is dropped; any other slash, or a ?, # or @, means a path, query, fragment
  // or user name.
  if (!host.empty() && host.back() == '/') host.pop_back();
  if (host.find_first_of("/?#@") != Text::npos) {
    *problem = "地址只能有主机和端口，不能带路径、查询或用户名。";
    return std::nullopt;
  }
  // The name (or a bracketed IPv6 address), then an optional ":port".
  std::size_t nameEnd = 0;
  if (TextStartsWith(host, "[")) {
    nameEnd = host.find(']');
    // A bracketed name needs at least one character and only hex digits, colons and dots; nameEnd
    // then points just past the bracket, so [::1]:8443 ends the name at index 5.
    if (nameEnd == Text::npos || nameEnd == 1 ||
        host.find_first_not_of("0123456789abcdefABCDEF:.", 1) != nameEnd) {
      nameEnd = Text::npos;
    } else {
      ++nameEnd;
    }
  } else {
    while (nameEnd < host.size() && IsHostCharacter(host[nameEnd])) ++nameEnd;
    if (nameEnd == 0) nameEnd = Text::npos;
  }
  // A port is a colon and at most five digits with a value from 1 to 65535; the size limit of 6
  // counts the colon. Anything else after the name is refused, for example host:0 or host:80x.
  const bool portWell =
      nameEnd != Text::npos &&
      (nameEnd == host.size() ||
       (host[nameEnd] == ':' && host.size() - nameEnd <= 6 &&
        host.find_first_not_of("0123456789", nameEnd + 1) == Text::npos &&
        TextToInt(host.substr(nameEnd + 1)) >= 1 && TextToInt(host.substr(nameEnd + 1)) <= 65535));
  if (!portWell) {
    *problem = "地址中的主机名或端口不可用（端口须是1到65535之间的整数）。";
    return std::nullopt;
  }
  return host;
}

ServiceSetting ServiceInForce() {
  Text skipped;
  if (std::optional<ServiceSetting> user =
          SettingOf(UserServicePath(), ServiceOrigin::user, &skipped)) {
    return *user;
  }
  Text systemSkipped;
  std::optional<ServiceSetting> system =
      SettingOf(SystemServicePath(), ServiceOrigin::system, &systemSkipped);
  // Without a usable system file the default ServiceSetting stands, with origin builtIn and an
  // empty file, and only its host is filled in.
  ServiceSetting setting = system.value_or(ServiceSetting{});
  if (!system) setting.host = BuiltInStepServiceHost();
  // When both files were passed over, both reasons are kept, one per line.
  setting.skipped = skipped.empty() || systemSkipped.empty() ? skipped + systemSkipped
                                                             : skipped + "\n" + systemSkipped;
  return setting;
}

void UseService(const ServiceSetting& setting) {
  if (setting.origin == ServiceOrigin::builtIn) {
    UseBuiltInStepService();
  } else {
    UseStepService(setting.host, setting.authority);
  }
}

void SetSystemSettingsFolderForTests(const std::optional<Text>& folder) {
  systemFolderForTests = folder;
}
