/*
 * Turns the legal pages section of the deployment settings file into a list of per-language link
 * objects. A file that is unreadable, larger than 64 KB, damaged or without the section gives
 * null, while a bad entry inside the section costs just that entry or address.
 */
#include "startup/TermsLanguageList.h"

#include <nlohmann/json.hpp>

#include "engine/platform/Paths.h"
#include "startup/config/Config.h"

std::shared_ptr<TermsLanguageList> TermsLanguageList::FromDeploymentSettings() {
  auto file = engine::Paths::DataDir() / Config::kSettingsFileName;
  std::string text;
  if (!engine::Paths::ReadFile(file, text, 64 * 1024)) return nullptr;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("legalPages") || !j["legalPages"].is_object()) return nullptr;
  auto list = std::make_shared<TermsLanguageList>();
  // A missing or non-text address becomes empty silently, a refused one with a log line; the
  // language keeps its entry either way.
  auto url = [](const nlohmann::json& o, const char* key) {
    if (!o.contains(key) || !o[key].is_string()) return std::string();
    std::string u = o[key].get<std::string>();
    if (Config::IsAcceptableUrl(u)) return u;
    Debug::Log(std::string("Refusing legal page URL (only http and https are used): ") + u);
    return std::string();
  };
  for (auto& [name, pages] : j["legalPages"].items()) {
    auto lang = LanguageFromName(name);
    if (!lang || !pages.is_object()) {
      Debug::Log("Skipping legal pages of unknown language " + name);
      continue;
    }
    auto o = std::make_shared<TermsPrivacyLinkObject>();
    o->language = *lang;
    o->termsAndConditionsUrl = url(pages, "terms");
    o->privacyPolicyUrl = url(pages, "privacy");
    o->analyticsURL = url(pages, "analytics");
    list->list.push_back(o);
    if (list->list.size() >= static_cast<size_t>(kLanguageCount)) break;
  }
  return list;
}
