// "server.json" under hostile input: loading it never fails the start (only the command line
// can), and every address it yields for the content server or the legal pages is empty or an
// acceptable http(s) address; a well-formed file's addresses are taken as written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "startup/TermsLanguageList.h"
#include "startup/config/Config.h"

namespace fs = std::filesystem;

namespace {
// Writes the input as the settings file, loads it through Config and checks the addresses that
// come out. The same text is then parsed separately with nlohmann::json to work out which
// addresses Config should have given, and the two answers are compared. The legal page list is
// read last, from the settings already loaded. Start-up must have set the data directory first,
// because that is where the file is written.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

fs::path g_dir;

void RemoveDir() {
  std::error_code ec;
  if (!g_dir.empty()) fs::remove_all(g_dir, ec);
}

void CheckUrl(const std::string& url, const char* what) {
  if (!url.empty() && !Config::IsAcceptableUrl(url)) Fail(std::string(what) + " took a refused address: " + url);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetQuiet(true);
  std::error_code ec;
  fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "ss_fuzz_server_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_dir = tmpl;
  std::atexit(RemoveDir);
  engine::Paths::SetDataDir(g_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ofstream(g_dir / Config::kSettingsFileName, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  // Config's settings are static and outlast a run, so each input starts from empty addresses.
  Config::SetContentServerUrls("", "");
  if (!Config::LoadDeploymentSettings({})) Fail("the file alone failed the start");
  const std::string loc = Config::DeployedLocalisationUrl(), store = Config::DeployedStoreLinkUrl();
  CheckUrl(loc, "localisation");
  CheckUrl(store, "store configuration");

  // A well-formed file: its addresses are used exactly as written.
  auto j = nlohmann::json::parse(text, nullptr, false);
  // Parsing with exceptions off gives a discarded value for bad JSON. Inputs above 65536 bytes
  // skip the comparison but still get the checks above and below.
  if (size <= 64 * 1024 && !j.is_discarded() && j.is_object()) {
    // A missing key reads as empty and leaves ok alone; a value that is not a string, or a refused
    // address, clears it.
    auto field = [&](const char* key, bool* ok) {
      auto it = j.find(key);
      if (it == j.end()) return std::string();
      if (!it->is_string()) {
        *ok = false;
        return std::string();
      }
      std::string v = it->get<std::string>();
      if (!v.empty() && !Config::IsAcceptableUrl(v)) *ok = false;
      return v;
    };
    bool ok = true;
    // Both fields share one flag, so a bad value in either voids both: a number for
    // localisationDataUrl beside a good storeLinkDataUrl must leave both addresses empty.
    const std::string wantLoc = field("localisationDataUrl", &ok), wantStore = field("storeLinkDataUrl", &ok);
    if (ok && (loc != wantLoc || store != wantStore)) Fail("a well-formed file's addresses were not taken");
    if (!ok && (!loc.empty() || !store.empty())) Fail("a damaged file's addresses were used");
  }

  // A null list is an accepted outcome and ends the checks.
  if (auto list = TermsLanguageList::FromDeploymentSettings()) {
    if (list->list.size() > static_cast<size_t>(kLanguageCount)) Fail("more legal page languages than languages");
    for (const auto& o : list->list) {
      if (!o) Fail("an empty legal page entry");
      CheckUrl(o->termsAndConditionsUrl, "terms page");
      CheckUrl(o->privacyPolicyUrl, "privacy page");
      CheckUrl(o->analyticsURL, "analytics page");
    }
  }
  return 0;
}
