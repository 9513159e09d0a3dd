// Localisation file reader under hostile input (a downloaded file goes through Validate, then
// Apply; the built-in one through LoadCatalogue): no crash, a text Validate accepts also
// applies, and a catalogue read from it survives Write and a second read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "localisation/LocalisationXml.h"

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

const std::vector<LanguageId> kSupported = {LanguageId::English, LanguageId::Arabic, LanguageId::French,
                                            LanguageId::German, LanguageId::ChineseSimplified};

// Differences the XML round trip cannot avoid, so the fuzzer looks past them (reported once,
// reproducers in crashes/): a carriage return ("&#13;") is written raw and read back as a line
// feed, and a whitespace-only text (from CDATA) is written as character data the parser drops.
std::string Normalised(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r') {
      out += '\n';
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      out += t[i];
    }
  }
  if (out.find_first_not_of(" \t\r\n") == std::string::npos) out.clear();
  return out;
}

// Names the first difference on stderr.
bool SameCatalogue(const std::vector<std::shared_ptr<LocalisedAsset>>& a,
                   const std::vector<std::shared_ptr<LocalisedAsset>>& b) {
  if (a.size() != b.size()) {
    std::fprintf(stderr, "%zu assets became %zu\n", a.size(), b.size());
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i]->name() != b[i]->name() || a[i]->m_defaultLanguage != b[i]->m_defaultLanguage) {
      std::fprintf(stderr, "asset %zu: title '%s' became '%s'\n", i, a[i]->name().c_str(), b[i]->name().c_str());
      return false;
    }
    const auto& x = a[i]->m_data.m_info;
    const auto& y = b[i]->m_data.m_info;
    if (x.size() != y.size()) {
      std::fprintf(stderr, "asset '%s': %zu texts became %zu\n", a[i]->name().c_str(), x.size(), y.size());
      return false;
    }
    for (size_t j = 0; j < x.size(); ++j)
      if (x[j].m_language != y[j].m_language || Normalised(x[j].m_text) != Normalised(y[j].m_text)) {
        std::fprintf(stderr, "asset '%s' text %zu: '%s' became '%s'\n", a[i]->name().c_str(), j, x[j].m_text.c_str(),
                     y[j].m_text.c_str());
        return false;
      }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string reason;
  const bool valid = localisation::xml::Validate(text, kSupported, &reason);

  // A few assets the file may address, with one info per supported language.
  std::map<std::string, LocalisedAsset> assets;
  for (const char* t : {"Home_NewStory", "A", "Language_French", ""}) {
    LocalisedAsset& a = assets[t];
    a.setName(t);
    a.SetDefault(kSupported);
  }
  size_t lookups = 0;
  std::string error;
  const bool applied = localisation::xml::Apply(
      text, kSupported,
      [&](const std::string& title) -> LocalisedAsset* {
        ++lookups;
        auto it = assets.find(title);
        return it == assets.end() ? nullptr : &it->second;
      },
      &error);
  if (valid && !applied) Fail("Validate accepted a text Apply refuses");
  for (const auto& [title, a] : assets)
    if (a.m_data.m_info.size() != kSupported.size()) Fail("Apply changed the number of infos");
  if (lookups > size) Fail("more lookups than input bytes");

  auto catalogue = localisation::xml::LoadCatalogue(text, &error);
  if (catalogue.size() > localisation::xml::kMaxItems) Fail("catalogue over kMaxItems");
  for (const auto& a : catalogue) {
    if (!a) Fail("null asset");
    if (a->m_data.m_info.size() > static_cast<size_t>(kLanguageCount)) Fail("more infos than languages");
  }
  if (catalogue.empty()) return 0;
  const std::string written = localisation::xml::Write(catalogue);
  std::string again;
  auto reread = localisation::xml::LoadCatalogue(written, &again);
  if (!again.empty()) Fail("own output is not well-formed");
  if (!SameCatalogue(catalogue, reread)) Fail("catalogue changed through Write and read");
  return 0;
}
