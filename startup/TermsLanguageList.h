#pragma once
// Per-language addresses of the legal pages.
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/Debug.h"
#include "localisation/LanguageId.h"

struct TermsPrivacyLinkObject {
  LanguageId language = LanguageId::English;
  std::string termsAndConditionsUrl;
  std::string privacyPolicyUrl;
  std::string analyticsURL;
};

struct TermsLanguageList {
  std::vector<std::shared_ptr<TermsPrivacyLinkObject>> list;

  TermsPrivacyLinkObject* GetLanguage(LanguageId l) const {
    for (const auto& o : list) {
      if (o && o->language == l) return o.get();
    }
    Debug::LogError("LANGUAGE NOT FOUND - BREAKING EVERYTHING");
    return nullptr;
  }

  // The deployment's legal pages from "server.json" in the data directory:
  //   {"legalPages": {"English": {"terms": "https://...", "privacy": "https://...",
  //                               "analytics": "https://..."}, ...}}
  // Only http(s) addresses are taken; unknown languages are skipped with a log line.
  // None when the file or the section is absent (the start-up then keeps the offline texts).
  static std::shared_ptr<TermsLanguageList> FromDeploymentSettings();
};
