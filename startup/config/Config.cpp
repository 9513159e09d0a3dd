/*
 * Holds the app's limits and its deployment settings, which come from a settings file and the
 * command line. LoadDeploymentSettings reads both, checks the values and stores them in file-level
 * strings; the constructor copies those into new Config objects, and the setters also update the
 * live one, so loading may happen before or after a Config is created. Command-line URLs win over
 * the file's, and a refused value ends up empty, the same as one that was not set.
 */
#include "startup/config/Config.h"

#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

namespace {
// These outlive any single Config, so a setting made before the singleton exists is not lost.
std::string g_localisationUrl;
std::string g_storeLinkUrl;
std::string g_appPageUrl;
std::string g_contactMail;

bool PlainMailAddress(const std::string& a) {
  // The search for '@' comes before front() and back(), which must not be called on an empty
  // string.
  if (a.size() > 254 || a.find('@') == std::string::npos || a.front() == '@' || a.back() == '@') return false;
  for (unsigned char c : a)
    if (!std::isalnum(c) && std::string_view("@._%+-").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  return true;
}

std::string checked(const std::string& url, const char* what, bool* ok) {
  // An empty address is a valid way of saying none, so it leaves ok untouched.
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
  // A refused value is replaced by an empty one, so a difference from the argument below means
  // refusal.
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

// Until this runs, these fields hold the zeros of their initialisers, so it has to come before
// they are read as limits.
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
  // The prefix must be followed by something, so a bare scheme fails; the match is case-sensitive.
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

namespace {
// The URLs of "server.json", or nothing (and one log line) when the file is damaged: not a
// regular file, too large, not a JSON object, a URL that is not a string or not http(s).
// A damaged file means offline: neither of its URLs is used.
bool ReadSettingsFile(std::string& loc, std::string& store) {
  const auto file = engine::Paths::DataDir() / Config::kSettingsFileName;
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present and is reported as
  // damaged instead of passing as an absent file.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return true;
  auto damaged = [](const std::string& why) {
    Debug::Log(std::string("Ignoring ") + Config::kSettingsFileName + " (" + why + "); staying offline");
    return false;
  };
  std::string text, error;
  if (!engine::Paths::ReadFile(file, text, 64 * 1024, &error)) return damaged(error);
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return damaged("not a JSON object");
  // Work on copies: a fault in the second URL must leave both of the caller's strings unchanged.
  std::string l = loc, s = store;
  for (auto [key, into] : {std::pair{"localisationDataUrl", &l}, std::pair{"storeLinkDataUrl", &s}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_string()) return damaged(std::string(key) + " is not text");
    *into = it->get<std::string>();
    if (!into->empty() && !Config::IsAcceptableUrl(*into))
      return damaged(std::string(key) + " is not an http(s) address");
  }
  loc = l;
  store = s;
  return true;
}
}  // namespace

namespace {
// "appPageUrl" and "contactMail" of "server.json", when the file has them as text.
void ReadContactSettings(std::string& page, std::string& mail) {
  const auto file = engine::Paths::DataDir() / Config::kSettingsFileName;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
  std::string text, error;
  if (!engine::Paths::ReadFile(file, text, 64 * 1024, &error)) return;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  for (auto [key, into] : {std::pair{"appPageUrl", &page}, std::pair{"contactMail", &mail}}) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) *into = it->get<std::string>();
  }
}
}  // namespace

bool Config::LoadDeploymentSettings(const std::vector<std::string>& args) {
  std::string loc = g_localisationUrl, store = g_storeLinkUrl;
  std::string fileLoc = loc, fileStore = store;
  if (ReadSettingsFile(fileLoc, fileStore)) {
    loc = fileLoc;
    store = fileStore;
  } else {
    // A damaged file also drops URLs set earlier, but the command line below can still supply new
    // ones.
    loc.clear();
    store.clear();
  }
  for (size_t i = 0; i < args.size(); ++i) {
    auto take = [&](const std::string& flag, std::string& into) {
      // The separate form consumes the next argument by advancing i, whatever it looks like; as
      // the last argument the flag has no value and is ignored.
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
    // The second take must be skipped after a match, because args[i] may by then be the consumed
    // value.
    if (!take("--localisation-url", loc)) take("--store-config-url", store);
  }
  // The app's page and contact address (refused values stay empty and are logged).
  std::string page = g_appPageUrl, mail = g_contactMail;
  // A file that cannot be used leaves both values as they were set before.
  ReadContactSettings(page, mail);
  SetContactSettings(page, mail);
  // Only what the command line says can fail the start; the file's damage is logged above.
  return SetContentServerUrls(loc, store);
}
