#pragma once
// The app's tunable limits and timings and the content server's two URLs. Other components
// read it through the singleton and never write it.
//
// The URLs are deployment settings: "server.json" in the data directory and the command line
// (--localisation-url, --store-config-url) set them. With none set the app stays offline and
// uses its built-in copies.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Singleton.h"

class Config : public engine::Singleton<Config> {
 public:
  Config();

  int m_maxCharacters = 0;
  int m_maxProps = 0;
  int m_maxEffects = 0;
  int m_maxFullScreenEffects = 0;
  int m_maxStories = 8;
  int m_maxNameLength = 70;
  engine::Vec3 m_assetMaxDistance{150, 150, 10};
  float m_returnSpeed = 5;
  float m_spawnOffset = 1;
  float m_screenPercentage = 0;
  int m_frameRate = 0;
  float m_recordingScreenPercentage = 0;
  int m_recordingFrameRate = 0;
  float m_timeToStore = 3;
  int m_maxSequences = 0;
  float m_maxSequenceTime = 0;
  int m_minAge = 0;
  int m_maxYHeight = 6;
  float m_autoScrollTime = 80;
  float m_minDragThreshold = 20;
  float m_duckedMusicVolume = 0.4f;
  float m_crossFadeTime = 0.2f;
  float m_recordedAudioMultiplicationFactor = 15;
  std::string m_localisationDataUrl;  // ".../UI_Localisations.xml"
  std::string m_storeLinkDataUrl;     // ".../zendry-fablewick-config.xml", never fetched
  // The app's own https page (the settings' Rate button) and the address parents write to
  // (its mail button); deployment settings, empty by default, and their buttons hide while
  // they are empty.
  std::string m_appPageUrl;
  std::string m_contactMail;

  // The values the main scene gives the fields that have no default of their own.
  void ApplySceneValues();

  // Deployment settings: every Config created afterwards starts with these URLs; the live
  // one (if any) takes them at once. Only http:// and https:// addresses are accepted;
  // anything else is refused with a log line and leaves that URL unset (returns false).
  static bool SetContentServerUrls(const std::string& localisationDataUrl, const std::string& storeLinkDataUrl);
  static const std::string& DeployedLocalisationUrl();
  static const std::string& DeployedStoreLinkUrl();
  // Reads "server.json" from the data directory ({"localisationDataUrl": "...",
  // "storeLinkDataUrl": "..."}), then lets --localisation-url URL / --store-config-url URL
  // (or the "=URL" forms) in `args` override it. Returns false when something was refused.
  static bool LoadDeploymentSettings(const std::vector<std::string>& args);
  static bool IsAcceptableUrl(const std::string& url);
  // "server.json" may also hold "appPageUrl" (https only) and "contactMail"; refused values
  // stay empty. Every Config created afterwards starts with them.
  static bool SetContactSettings(const std::string& appPageUrl, const std::string& contactMail);

  static constexpr const char* kLocalisationFileName = "UI_Localisations.xml";
  static constexpr const char* kStoreConfigFileName = "zendry-fablewick-config.xml";
  static constexpr const char* kSettingsFileName = "server.json";
};
