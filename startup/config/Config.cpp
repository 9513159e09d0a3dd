#include "startup/config/Config.h"

#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

namespace {
std::string g_localisationUrl;
std::string g_storeLinkUrl;
std::string g_appPageUrl;
std::string g_contactMail;

bool PlainMailAddress(const std::string& a) {
  if (a.size() > 254 || a.find('@') == std::string::npos || a.front() == '@' || a.back() == '@') return false;
  for (unsigned char c : a)
    if (!std::isalnum(c) && std::string_view("@._%+-").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  return true;
}

std::string checked(const std::string& url, const char* what, bool* ok) {
  if (url.empty() || Config::IsAcceptableUrl(url)) return url;
  Debug::Log(std::string("Refusing ") + what + " URL (only http and https are used): " + url);
  *ok = false;
  return "";
}
}  // namespace

Config::Config()
    : m_localisationDataUrl(g_localisationUrl),
      m_storeLinkDataUrl(g_storeLinkUrl),
      m_appPageUrl(g_appPageUrl),
      m_contactMail(g_contactMail) {}

bool Config::SetContactSettings(const std::string& appPageUrl, const std::string& contactMail) {
  bool ok = true;
  g_appPageUrl =
      appPageUrl.empty() || (appPageUrl.starts_with("https://") && IsAcceptableUrl(appPageUrl)) ? appPageUrl : "";
  if (g_appPageUrl != appPageUrl) {
    Debug::Log("Refusing the app page URL (only https is used): " + appPageUrl);
    ok = false;
  }
  g_contactMail = contactMail.empty() || PlainMailAddress(contactMail) ? contactMail : "";
  if (g_contactMail != contactMail) {
    Debug::Log("Refusing the contact mail address: " + contactMail);
    ok = false;
  }
  if (Config* live = instance()) {
    live->m_appPageUrl = g_appPageUrl;
    live->m_contactMail = g_contactMail;
  }
  return ok;
}

void Config::ApplySceneValues() {
  m_maxCharacters = 4;
  m_maxProps = 5;
  m_maxEffects = 4;
  m_maxFullScreenEffects = 1;
  m_maxSequences = 6;
  m_maxSequenceTime = 30;
  m_minAge = 13;
  m_screenPercentage = 1.0f;
  m_frameRate = 60;
  m_recordingScreenPercentage = 1.0f;
  m_recordingFrameRate = 30;
}

bool Config::IsAcceptableUrl(const std::string& url) {
  if (url.size() > 2048) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0 && url.size() > std::char_traits<char>::length(p); };
  return starts("http://") || starts("https://");
}

bool Config::SetContentServerUrls(const std::string& localisationDataUrl, const std::string& storeLinkDataUrl) {
  bool ok = true;
  g_localisationUrl = checked(localisationDataUrl, "localisation", &ok);
  g_storeLinkUrl = checked(storeLinkDataUrl, "store configuration", &ok);
  if (Config* live = instance()) {
    live->m_localisationDataUrl = g_localisationUrl;
    live->m_storeLinkDataUrl = g_storeLinkUrl;
  }
  return ok;
}

const std::string& Config::DeployedLocalisationUrl() { return g_localisationUrl; }
const std::string& Config::DeployedStoreLinkUrl() { return g_storeLinkUrl; }

bool Config::LoadDeploymentSettings(const std::vector<std::string>& args) {
  std::string loc = g_localisationUrl, store = g_storeLinkUrl, page = g_appPageUrl, mail = g_contactMail;
  bool ok = true;
  std::string text;
  auto file = engine::Paths::DataDir() / kSettingsFileName;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    if (std::filesystem::file_size(file, ec) > 64 * 1024 || !engine::Paths::ReadFile(file, text)) {
      Debug::Log(std::string("Ignoring ") + kSettingsFileName + ": unreadable or too large");
      ok = false;
    } else {
      auto j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        Debug::Log(std::string("Ignoring ") + kSettingsFileName + ": not a JSON object");
        ok = false;
      } else {
        if (j.contains("localisationDataUrl") && j["localisationDataUrl"].is_string())
          loc = j["localisationDataUrl"].get<std::string>();
        if (j.contains("storeLinkDataUrl") && j["storeLinkDataUrl"].is_string())
          store = j["storeLinkDataUrl"].get<std::string>();
        if (j.contains("appPageUrl") && j["appPageUrl"].is_string()) page = j["appPageUrl"].get<std::string>();
        if (j.contains("contactMail") && j["contactMail"].is_string()) mail = j["contactMail"].get<std::string>();
      }
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    auto take = [&](const std::string& flag, std::string& into) {
      if (args[i] == flag && i + 1 < args.size()) {
        into = args[++i];
        return true;
      }
      if (args[i].rfind(flag + "=", 0) == 0) {
        into = args[i].substr(flag.size() + 1);
        return true;
      }
      return false;
    };
    if (!take("--localisation-url", loc)) take("--store-config-url", store);
  }
  bool fine = SetContentServerUrls(loc, store);
  bool contact = SetContactSettings(page, mail);
  return ok && fine && contact;
}
