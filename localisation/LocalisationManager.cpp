/*
 * Holds the app's current language and its localised assets, and fills them from the built-in
 * file, a cached copy and a download. SetLanguage without an argument picks the language, then
 * LoadFromDisk builds the catalogue and applies the cache, and LoadFromWeb asks for newer texts if
 * there is a connection. The answer arrives later in GetReturnData, which checks it, writes it to
 * the cache and applies it from there. e_languageApplied tells listeners to refresh after each
 * such step. Separately, SearchUIForContent rebuilds the field and asset lists from the scene's
 * canvases.
 */
#include "localisation/LocalisationManager.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/core/Log.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "localisation/LocalisationXml.h"
#include "startup/config/Config.h"
#include "startup/config/DownloadXML.h"

namespace fs = std::filesystem;

engine::Event<> LocalisationManager::e_languageApplied;

namespace {
constexpr const char* kBom = "\xEF\xBB\xBF";

std::string fileUrl(const fs::path& p) { return "file://" + fs::absolute(p).string(); }
}  // namespace

// The no-argument lookups read the store's language; they live here to keep the data
// classes free of the engine.
std::optional<std::string> LocalisedData::getString() const {
  return getString(LocalisationManager::CurrentLanguage());
}
LocalisedInfo* LocalisedData::GetInfo() { return GetInfo(LocalisationManager::CurrentLanguage()); }
// Without a store there is no language list, and the asset stays as it is.
void LocalisedAsset::SetDefault() {
  if (auto* m = LocalisationManager::instance()) SetDefault(m->supportedLanguages);
}

LocalisationManager::LocalisationManager()
    : supportedLanguages{LanguageId::English, LanguageId::Arabic,  LanguageId::French, LanguageId::German,
                         LanguageId::Dutch,   LanguageId::Italian, LanguageId::Spanish} {}

// English stands in while no store exists, so lookups work at any time.
LanguageId LocalisationManager::CurrentLanguage() {
  auto* m = instance();
  return m ? m->m_currentLanguage : LanguageId::English;
}

fs::path LocalisationManager::ShippedFile() { return engine::Paths::AssetsDir() / "localisation" / kShippedFileName; }

fs::path LocalisationManager::CacheFile() const { return engine::Paths::DataDir() / kCacheFileName; }

// The language and its texts come first, so that the fields are applied with both in place.
void LocalisationManager::Initialise() {
  SetLanguage();
  CollectFields();
}

LanguageId LocalisationManager::GetLangFromString(const std::string& str) {
  return LanguageFromName(str).value_or(LanguageId::Unknown);
}

void LocalisationManager::SetLanguage() {
  std::optional<LanguageId> chosen;
  if (engine::Prefs::HasKey(kLanguagePrefKey)) {
    std::string stored = engine::Prefs::GetString(kLanguagePrefKey);
    chosen = LanguageFromName(stored);
    if (!chosen) Debug::Log("Stored language \"" + stored + "\" is not a language; using the system language");
  }
  if (!chosen) {
    // The system's language stays the language (its region picks the legal pages) even when
    // the file has no texts for it: those labels show English. Only no language at all is
    // English.
    LanguageId sys = SystemLanguage();
    chosen = sys == LanguageId::Unknown ? LanguageId::English : sys;
  }
  m_currentLanguage = *chosen;
  // Disk has to come before web: a download is accepted by comparing its titles with m_assets,
  // which this call fills.
  LoadFromDisk();
  if (getNetConnection()) LoadFromWeb();
  e_languageApplied.Raise();
}

// Switches and remembers the language without reading any file again. The event comes last, so
// listeners already see the new value.
void LocalisationManager::SetLanguage(LanguageId lang) {
  m_currentLanguage = lang;
  engine::Prefs::SetString(kLanguagePrefKey, LanguageName(lang));
  e_languageApplied.Raise();
}

bool LocalisationManager::getNetConnection() const { return engine::Reachability::IsReachable(); }

bool LocalisationManager::writeCache(const std::string& text) {
  // Equal sizes mean StripBom found no byte order mark, so one is put in front; text that has one
  // is written unchanged and never gets a second.
  std::string out = localisation::xml::StripBom(text).size() == text.size() ? kBom + text : text;
  return engine::Paths::WriteFileAtomic(CacheFile(), out.data(), out.size());
}

void LocalisationManager::LoadFromDisk() {
  filePath = engine::Paths::DataPathString();
  fs::path source = ShippedFile();
  auto request = engine::WebRequest::GetText(fileUrl(source));
  // The built-in file is local: blocking here keeps every text in place before the first frame.
  request->WaitBlocking(10.0);
  std::string shipped = request->hasError() ? std::string() : request->text();
  request->Release();
  std::string reason;
  if (shipped.empty() || !localisation::xml::Validate(shipped, supportedLanguages, &reason)) {
    Debug::Log("Built-in localisation file unusable (" + (shipped.empty() ? request->error() : reason) + ")");
    // Emptying the text lets the steps below treat a missing file and an invalid one alike.
    shipped.clear();
  }
  if (!shipped.empty()) {
    // The first load creates the assets. Later loads write into the existing ones, so whoever
    // shares an asset sees the new texts without fetching it again.
    if (m_assets.empty()) {
      m_assets = localisation::xml::LoadCatalogue(shipped, nullptr);
    } else {
      localisation::xml::Apply(
          shipped, supportedLanguages, [this](const std::string& t) { return GetAsset(t); }, nullptr);
    }
  }
  // A cached download newer than the built-in copy survives a restart, so an offline start
  // shows the last texts that came from the server. Otherwise the cache is the built-in copy.
  std::error_code ec;
  fs::path cache = CacheFile();
  bool keepCache = false;
  if (fs::exists(cache, ec)) {
    std::string cached;
    auto cacheTime = fs::last_write_time(cache, ec);
    // Equal times count in favour of the cache, and so does a missing built-in file. If the
    // cache's own time cannot be read, it is not kept.
    bool newer = ec ? false : (!fs::exists(source) || cacheTime >= fs::last_write_time(source, ec));
    // The cache holds a download, so it is judged as a download is.
    if (newer && engine::Paths::ReadFile(cache, cached) &&
        localisation::xml::NamesKnownItem(cached, knownTitle(), &reason))
      keepCache = true;
  }
  // Replaces an outdated or unusable cache. With no usable built-in text either, the cache file is
  // left alone.
  if (!keepCache && !shipped.empty()) writeCache(shipped);
  // Whichever text won is now in the cache file, so one path applies both.
  ApplyDownloadedData();
}

void LocalisationManager::LoadFromWeb() {
  filePath = engine::Paths::DataPathString();
  Config* config = Config::instance();
  std::string url = config ? config->m_localisationDataUrl : std::string();
  // Without an address the texts loaded from disk simply stay in use.
  if (url.empty()) {
    Debug::LogSpam("No content server set: using the built-in texts");
    return;
  }
  DownloadXML* downloader = DownloadXML::instance();
  if (!downloader) {
    Debug::LogError("No downloader in the scene");
    return;
  }
  // One subscription for the store's life: every LoadFromWeb would otherwise add another.
  if (!downloadListener_) {
    // The handler captures this, which is why OnDestroy must remove it. For data that
    // GetReturnData turns down it answers with an empty string.
    downloadListener_ = DownloadXML::AddDownloadListener(
        [this](const std::string& data, const std::string& u) { return GetReturnData(data, u).value_or(""); });
  }
  // Started only after the listener is in place, so the result has someone to receive it.
  downloader->StartDownload(url);
}

std::optional<std::string> LocalisationManager::GetReturnData(const std::string& downloadedData,
                                                              const std::string& downloadUrl) {
  Config* config = Config::instance();
  // The listener is registered with the downloader as a whole, not for one request, so the address
  // tells this file's data from other downloads.
  if (!config || downloadUrl != config->m_localisationDataUrl) return std::nullopt;
  std::string reason;
  // Checked before anything is written, so a rejected download leaves both the cache and the texts
  // in memory as they were.
  if (!localisation::xml::NamesKnownItem(downloadedData, knownTitle(), &reason)) {
    engine::Log::Warning("Localisation download from " + downloadUrl + " rejected (" + reason +
                         "); keeping the texts in use");
    return std::nullopt;
  }
  if (!writeCache(downloadedData)) {
    // Still show the fresh texts this run; the next start falls back to the previous cache.
    localisation::xml::Apply(
        downloadedData, supportedLanguages, [this](const std::string& t) { return GetAsset(t); }, nullptr);
    e_languageApplied.Raise();
    return downloadedData;
  }
  ApplyDownloadedData();
  return downloadedData;
}

void LocalisationManager::ApplyDownloadedData() {
  std::string text;
  if (!engine::Paths::ReadFile(CacheFile(), text)) {
    Debug::Log(std::string("No cached localisation file ") + kCacheFileName);
  } else {
    std::string error;
    if (!localisation::xml::Apply(
            text, supportedLanguages, [this](const std::string& t) { return GetAsset(t); }, &error))
      engine::Log::Warning(std::string("Cached localisation file ") + kCacheFileName + " unreadable: " + error);
  }
  // Raised even when the cache could not be read, so listeners still refresh with the texts
  // already in memory.
  e_languageApplied.Raise();
}

// The returned function reads m_assets when it is called, not when it is made, and holds this, so
// it must not outlive the store.
std::function<bool(const std::string&)> LocalisationManager::knownTitle() const {
  return [this](const std::string& title) {
    return std::any_of(m_assets.begin(), m_assets.end(), [&](const auto& a) { return a && a->name() == title; });
  };
}

// The raw pointer does not keep the asset alive, and SearchUIForContent drops the store's own
// share. Use GetSharedAsset to hold on to one.
LocalisedAsset* LocalisationManager::GetAsset(const std::string& name) const { return GetSharedAsset(name).get(); }

// The first asset of that name wins. A miss is logged as an error and gives null, so callers must
// check.
std::shared_ptr<LocalisedAsset> LocalisationManager::GetSharedAsset(const std::string& name) const {
  for (const auto& a : m_assets) {
    if (a && a->name() == name) return a;
  }
  Debug::LogError("No asset found: " + name);
  return nullptr;
}

void LocalisationManager::CollectFields() {
  for (auto& f : m_fields) {
    if (f) f->ApplyLanguage();
  }
}

void LocalisationManager::UpdateSceneAssetsFromData() {
  for (auto& f : m_fields) {
    if (f) f->ApplyLanguage();
  }
}

// Starts from empty lists, so assets that no text field under the canvases uses drop out of the
// store.
void LocalisationManager::SearchUIForContent() {
  m_fields.clear();
  m_assets.clear();
  int assets = 0, fields = 0;
  for (auto& root : m_canvases) {
    if (root) CheckChildren(root->transform(), assets, fields);
  }
  Debug::LogSpam("fields found:" + std::to_string(fields) + " assets found:" + std::to_string(assets));
}

void LocalisationManager::CheckChildren(engine::Transform& trans, int& assetCount, int& fieldCount) {
  // Depth first, parent before children, with an explicit stack: scene depth is unbounded.
  std::vector<engine::Transform*> stack;
  // Children are pushed last to first so that the first is popped first. With children A and B,
  // and A1 under A, the visits run A, A1, B. The root's own components are not looked at.
  for (int i = trans.childCount() - 1; i >= 0; --i) stack.push_back(trans.GetChild(i));
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    for (auto* field : t->object().GetComponents<LocalisedComponent>()) {
      if (!field->isTextField()) continue;
      auto asset = field->localisedAsset();
      // A canvas nested under another listed one is reached twice; this keeps its fields from
      // being added again.
      bool listed = std::any_of(m_fields.begin(), m_fields.end(), [&](auto& r) { return r.get() == field; });
      if (listed) continue;
      m_fields.emplace_back(field);
      ++fieldCount;
      if (!asset) {
        Debug::LogSpam(t->object().name() + " has a null asset");
      } else if (std::find(m_assets.begin(), m_assets.end(), asset) == m_assets.end()) {
        m_assets.push_back(asset);
        ++assetCount;
      }
    }
    for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
  }
}

void LocalisationManager::UpdateAssetsFromScene() {
  // The lists must be fresh before the conversion, which runs only on fields that have an asset.
  SearchUIForContent();
  for (auto& f : m_fields) {
    if (f && f->localisedAsset()) f->ConvertDefault();
  }
}

// Writes whatever m_assets holds now, so call UpdateAssetsFromScene first if the scene's texts are
// wanted. The result goes to the data directory under the built-in file's name, while LoadFromDisk
// reads that file from the assets directory.
bool LocalisationManager::CreateLocalisationFile() {
  filePath = engine::Paths::DataPathString();
  std::string xml = localisation::xml::Write(m_assets);
  return engine::Paths::WriteFileAtomic(engine::Paths::DataDir() / kShippedFileName, xml.data(), xml.size());
}

void LocalisationManager::OnDestroy() {
  if (downloadListener_) DownloadXML::RemoveDownloadListener(downloadListener_);
  // Zero marks the listener as gone, so a second call removes nothing.
  downloadListener_ = 0;
}
