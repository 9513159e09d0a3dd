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
};
