#pragma once
// Lives for the whole run: starts lifecycle collection, pauses it while the window is
// minimised or has lost the focus and resumes it when it comes back (both ignored during
// the first two seconds), ends it at quit, and records the UI language as a state. Records
// go to the local store in the data directory; the uploader sends them on only when the
// deployment names an endpoint.
#include <map>
#include <memory>
#include <string>

#include "analytics/AnalyticsStore.h"
#include "analytics/AnalyticsUploader.h"
#include "engine/core/Event.h"
#include "engine/core/Singleton.h"

class MobileAnalyticsController : public engine::Singleton<MobileAnalyticsController> {
 public:
  static constexpr const char* ANALYTICS_SDK_VERSION = "4.10.0";
  static constexpr double kContextDelaySeconds = 2.0;

  std::string appName = "storystage";
  std::string appVersion = "0.0.0";  // the app sets its own before the object wakes
  bool setContextComplete = false;
  // The key under which the language state is recorded when the store changes language.
  std::string m_languageKey = "language";

  // Records the state "default" with { key: the current language's code }.
  static void TrackLanguage(const std::string& key);

  // { "appname": appName, "sdkversion": "4.10.0:" + appVersion }
  std::map<std::string, std::string> LifecycleContextData() const;

  analytics::AnalyticsStore* store() { return store_.get(); }
  analytics::AnalyticsUploader* uploader() { return uploader_.get(); }
  bool collecting() const { return collecting_; }

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  void pauseCollection();
  void resumeCollection();
  void record(const std::string& kind, const std::string& name, const std::map<std::string, std::string>& data);
  std::unique_ptr<analytics::AnalyticsStore> store_;
  std::unique_ptr<analytics::AnalyticsUploader> uploader_;
  double sinceStart_ = 0;
  bool collecting_ = false;
  bool quit_ = false;
  std::string lastLanguageCode_;
  engine::EventId languageListener_ = 0;
};

// The language code the store's language reports ("en", "ar", ...).
std::string AnalyticsLanguageCode();
