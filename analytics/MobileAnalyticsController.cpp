/*
 * Turns application events and language changes into records in the local store. Awake creates the
 * store and the uploader, writes the start record and subscribes to language changes; Update then
 * polls the uploader every frame. Pause and focus events share one collecting_ flag, which keeps
 * pause and resume records alternating. Quit writes a last record and gives the uploader a short
 * time to send.
 */
#include "analytics/MobileAnalyticsController.h"

#include "diagnostics/Debug.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "localisation/LocalisationManager.h"

std::string AnalyticsLanguageCode() {
  static const std::map<LanguageId, const char*> kCodes = {
      {LanguageId::English, "en"},   {LanguageId::Arabic, "ar"},  {LanguageId::French, "fr"},
      {LanguageId::German, "de"},    {LanguageId::Dutch, "nl"},   {LanguageId::Italian, "it"},
      {LanguageId::Spanish, "es"},   {LanguageId::Polish, "pl"},  {LanguageId::Russian, "ru"},
      {LanguageId::Turkish, "tr"},   {LanguageId::Swedish, "sv"}, {LanguageId::Danish, "da"},
      {LanguageId::Portuguese, "pt"}};
  // A language missing from the table is recorded as "other", so two such languages in a row look
  // like no change to TrackLanguage.
  auto it = kCodes.find(LocalisationManager::CurrentLanguage());
  return it == kCodes.end() ? std::string("other") : std::string(it->second);
}

void MobileAnalyticsController::TrackLanguage(const std::string& key) {
  MobileAnalyticsController* c = instance();
  if (!c) return;
  std::string code = AnalyticsLanguageCode();
  // A change announced twice (the menu and the store) is one change.
  if (code == c->lastLanguageCode_) return;
  c->lastLanguageCode_ = code;
  c->record("state", "default", {{key, code}});
}

std::map<std::string, std::string> MobileAnalyticsController::LifecycleContextData() const {
  return {{"appname", appName}, {"sdkversion", std::string(ANALYTICS_SDK_VERSION) + ":" + appVersion}};
}

void MobileAnalyticsController::record(const std::string& kind, const std::string& name,
                                       const std::map<std::string, std::string>& data) {
  if (store_) store_->Append(kind, name, data);
}

void MobileAnalyticsController::Awake() {
  object().DontDestroyOnLoad();
  store_ = std::make_unique<analytics::AnalyticsStore>(engine::Paths::DataDir());
  // The uploader keeps a reference to the store, so the store must be made first. Members are
  // destroyed in reverse order, which lets the uploader go before it.
  uploader_ = std::make_unique<analytics::AnalyticsUploader>(*store_);
  collecting_ = true;
  record("lifecycle", "start", LifecycleContextData());
  languageListener_ = LocalisationManager::e_languageApplied.Add([this] { TrackLanguage(m_languageKey); });
}

void MobileAnalyticsController::Update() {
  if (!setContextComplete) {
    sinceStart_ += engine::Time::unscaledDeltaTime();
    if (sinceStart_ >= kContextDelaySeconds) setContextComplete = true;
  }
  if (uploader_) uploader_->Poll(engine::Time::realtimeSinceStartup());
}

void MobileAnalyticsController::pauseCollection() {
  // Minimising a window can bring both a pause and a loss of focus; the second finds collecting_
  // already false and adds no record.
  if (!setContextComplete || !collecting_) return;
  collecting_ = false;
  record("lifecycle", "pause", {});
  // Forced, because the application may not come back and a partly filled batch would otherwise
  // wait.
  if (uploader_) uploader_->Poll(engine::Time::realtimeSinceStartup(), true);
}

void MobileAnalyticsController::resumeCollection() {
  if (!setContextComplete || collecting_) return;
  collecting_ = true;
  record("lifecycle", "resume", LifecycleContextData());
}

void MobileAnalyticsController::OnApplicationPause(bool paused) {
  if (paused)
    pauseCollection();
  else
    resumeCollection();
}

void MobileAnalyticsController::OnApplicationFocus(bool focused) {
  if (focused)
    resumeCollection();
  else
    pauseCollection();
}

void MobileAnalyticsController::OnApplicationQuit() {
  if (quit_) return;
  // Set before the work, so a repeated quit event neither writes a second record nor waits again.
  quit_ = true;
  record("lifecycle", "quit", {});
  if (uploader_) uploader_->FlushBlocking(2.0);
}

void MobileAnalyticsController::OnDestroy() {
  // The callback captures this, so it has to be removed before the object goes away; 0 means there
  // is no subscription.
  if (languageListener_) LocalisationManager::e_languageApplied.Remove(languageListener_);
  languageListener_ = 0;
}
