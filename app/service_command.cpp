/*
 * Carries out --service. With no address it shows the setting in force, and with "default" it
 * deletes the user's service.ini and its authority. Otherwise it checks the address, keeps only
 * the certificates of the trust file, aims the step service at the new host, probes /healthz and
 * only then stores it. Every refusal ends with kNothingChanged.
 */
#include "app/service_command.h"

#include <string>

#include "app/service_setting.h"
#include "app/settings_file.h"
#include "app/settings_lock.h"
#include "platform/files/files.h"
#include "platform/wininet/wininet.h"
#include "submit/service_exchange.h"
#include "submit/service_problem.h"
#include "submit/step_service.h"

namespace {

const Text kNothingChanged = "没有更改设置。\n";
const Text kAuthorityFileName = "service.pem";

// The certificates of a PEM text, each ending in a line break; anything else (a private key, say)
// is left behind.
std::string CertificatesOf(const std::string& pem) {
  static const std::string kBegin = "-----BEGIN CERTIFICATE-----";
  static const std::string kEnd = "-----END CERTIFICATE-----";
  std::string certificates;
  // Each search resumes at the previous end marker, so text between blocks, such as a private key,
  // is dropped; a BEGIN marker with no END after it ends the scan.
  for (std::size_t begin = pem.find(kBegin); begin != std::string::npos;
       begin = pem.find(kBegin, begin)) {
    const std::size_t end = pem.find(kEnd, begin);
    if (end == std::string::npos) break;
    certificates += pem.substr(begin, end + kEnd.size() - begin) + "\n";
    begin = end;
  }
  return certificates;
}

Text OriginText(const ServiceSetting& setting) {
  switch (setting.origin) {
    case ServiceOrigin::user:
      return "本用户的设置 " + ShownPathA(setting.file.c_str());
    case ServiceOrigin::system:
      return "本机所有用户的设置 " + ShownPathA(setting.file.c_str());
    case ServiceOrigin::builtIn:
      break;
  }
  return "程序内置的默认设置";
}

Text Skipped(const ServiceSetting& setting) {
  return setting.skipped.empty() ? Text() : "已忽略：" + setting.skipped + "\n";
}

CommandResult ShowService() {
  const ServiceSetting setting = ServiceInForce();
  Text shown = "步数服务：https://" + setting.host + "\n来自：" + OriginText(setting) + "\n";
  if (!setting.authorityFile.empty()) {
    shown += "另外信任的证书机构：" + ShownPathA(setting.authorityFile.c_str()) + "\n";
  }
  return {0, shown, Skipped(setting)};
}

// Only a name mismatch and a date problem get their own wording; any other certificate refusal is
// described as an untrusted issuer.
Text CertificateReason(std::uint32_t failure) {
  switch (failure) {
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
      return "证书上的名称与地址不符";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
      return "证书已过期或尚未生效";
    default:
      return "签发它的证书机构不受信任";
  }
}

// Why the service at host cannot be used, from its /healthz reply; empty when it can.
Text HealthProblem(const Text& host, const ServiceReply& reply) {
  if (IsCertificateRefusal(reply.failure)) {
    Text problem =
        "步数服务（" + host + "）的证书不受信任：" + CertificateReason(reply.failure) + "。\n";
    if (!reply.certificate.sha256.empty()) {
      problem += "  证书主题：" + reply.certificate.subject + "\n  SHA-256 指纹：" +
                 reply.certificate.sha256 + "\n";
    }
    return problem +
           "若这个服务的证书来自它自己的证书机构，请向服务的管理员核对指纹，再用 --trust "
           "给出该机构的证书文件（PEM），例如 --trust ca.pem。\n";
  }
  // The checks run in order: certificate refusal, then any other transport failure, then a status
  // other than 200. For example, a reply of HTTP 404 yields the sentence saying the host did not
  // answer like a step service.
  if (reply.failure != 0) return UnansweredProblem(reply.failure, host, "地址没有保存") + "\n";
  if (reply.status != 200) {
    return "https://" + host + " 没有像步数服务那样应答（/healthz：HTTP " +
           NumberToText(reply.status) + "），地址没有保存。\n";
  }
  return Text();
}

CommandResult ReturnToDefault() {
  {
    SettingsLock lock;
    const Text path = UserServicePath();
    // A missing service.ini is no error; the result of deleting the authority file is ignored, so
    // an absent service.pem does not fail the command.
    if (PathExists(path) && !DeleteFileA(path.c_str())) {
      return {1, Text(), "无法删除 " + ShownPathA(path.c_str()) + "。\n" + kNothingChanged};
    }
    DeleteFileA(UserServiceAuthorityPath().c_str());
  }
  // The setting is re-read after the deletion, so the system-wide or built-in service is put in
  // force for this process and then reported.
  const ServiceSetting setting = ServiceInForce();
  UseService(setting);
  return {0,
          "已删除本用户的设置，现在使用步数服务 https://" + setting.host + "（" +
              OriginText(setting) + "）。\n",
          Skipped(setting)};
}

// service.ini (and the authority beside it) for host, written under the settings lock.
bool StoreService(const Text& host, const std::string& authority) {
  const Text path = UserServicePath();
  const Text authorityPath = UserServiceAuthorityPath();
  if (!PathExists(path)) EnsureDirectoryPath(path);
  SettingsLock lock;
  NarrowToOwner(path.c_str());
  // The certificate copy is written before service.ini names it. When there is no authority, the
  // null value removes the authority key, and any old service.pem is deleted afterwards.
  if (!authority.empty() && !ReplaceWholeFileA(authorityPath.c_str(), authority)) return false;
  if (!WriteIniValue(path, kServiceSection, kServiceAddressKey, "https://" + host) ||
      !WritePrivateProfileStringA(kServiceSection.c_str(), kServiceAuthorityKey.c_str(),
                                  authority.empty() ? nullptr : kAuthorityFileName.c_str(),
                                  path.c_str())) {
    return false;
  }
  if (authority.empty()) DeleteFileA(authorityPath.c_str());
  return true;
}

}  // namespace

CommandResult RunServiceCommand(const std::optional<Text>& address,
                                const std::optional<Text>& trustFile) {
  if (!address) return ShowService();
  if (*address == "default") return ReturnToDefault();

  Text problem;
  const std::optional<Text> host = ServiceHostOf(*address, &problem);
  if (!host)
    return {2, Text(), "地址“" + *address + "”不可用：" + problem + "\n" + kNothingChanged};
  std::string authority;
  if (trustFile) {
    std::string pem;
    if (!ReadWholeFileA(trustFile->c_str(), &pem)) {
      return {2, Text(), "无法读取证书文件 " + *trustFile + "。\n" + kNothingChanged};
    }
    authority = CertificatesOf(pem);
    if (authority.empty()) {
      return {2, Text(), "文件 " + *trustFile + " 中没有 PEM 格式的证书。\n" + kNothingChanged};
    }
  }

  // The probe goes through the step service itself, so the new host and authority are put in force
  // first; the failure branch below puts the stored setting back.
  UseStepService(*host, authority);
  const ServiceReply health = AskStepService("/healthz");
  problem = HealthProblem(*host, health);
  if (!problem.empty() || !StoreService(*host, authority)) {
    UseService(ServiceInForce());
    if (problem.empty()) {
      problem = "无法写入 " + ShownPathA(UserServicePath().c_str()) + "。\n";
    }
    return {1, Text(), problem + kNothingChanged};
  }
  return {0,
          "已改用步数服务 https://" + *host + "，保存在 " + ShownPathA(UserServicePath().c_str()) +
              "。\n",
          Text()};
}
