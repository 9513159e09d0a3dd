#pragma once
// Runs once when the main scene starts: quality class, stored sound state, the text store,
// the stored legal pages, the intro video, the old-Android WAV copy, the first-run check and
// the removal of unfinished stories. Owns the persisted start-up flags.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "localisation/LanguageId.h"
#include "startup/TermsLanguageList.h"

namespace engine {
class WebRequest;
}

// How the Android bridge classifies the OS version; a desktop is `notandroid`.
enum class AndroidVersionClass { pre_4, pre_5, post_5, notandroid };

// Where start-up reaches the parts of the app that own sound, video, popups, tutorials,
// story slots and WAV writing. A hook that is not set is skipped with a log line.
struct StartupHooks {
  std::function<bool()> getSoundState;                  // music control: stored sound on/off
  std::function<void(bool)> setSoundState;              // music control: apply and store
  std::function<void()> turnSoundOn;                    // music control
  std::function<void()> startMusic;                     // music control
  std::function<void()> playIntroVideo;                 // home screen's intro video
  std::function<void(engine::SceneObject*)> showPopup;  // screen handler's ShowPopup
  std::function<void()> initialiseTutorialFlags;        // tutorial handler
  std::function<void()> removeIncompleteStories;        // story slots
  // Decodes a fetched WAV and writes it with the WAV writer; unset, the file is copied as-is
  // once it is checked to be a RIFF/WAVE file.
  std::function<bool(const std::string& bytes, const std::filesystem::path& target)> saveWav;
  std::function<AndroidVersionClass()> androidVersion;  // Android bridge; unset = notandroid
};

// The legal-page component's two paths (LocalWebpage.termsPath / privacyPath).
struct StartupWebpage {
  std::function<void(const std::string&)> setTermsPath;
  std::function<void(const std::string&)> setPrivacyPath;
  explicit operator bool() const { return setTermsPath && setPrivacyPath; }
};

class Startup : public engine::Component {
 public:
  static constexpr const char* firstUseKey = "first_use_new";
  static constexpr const char* GDPRKey = "gdpr_accepted";
  static constexpr const char* completeFlowKey = "tutorial_completed";
  static constexpr const char* completeAgeGateKey = "ageGate_Passed";
  static constexpr const char* languageSet = kLanguagePrefKey;
  static constexpr const char* completeKey = "done";

  std::string termsAndConditionsFilepath;
  std::string privacyPolicyFilepath;
  StartupWebpage webpage;
  engine::RoutineHandle termsDownload;
  engine::RoutineHandle privacyDownload;
  std::shared_ptr<TermsLanguageList> languageList;
  engine::Ref<engine::SceneObject> termsAndConditionsPopup;

  static bool s_firstUse();
  static bool s_tutorialDone();
  static bool s_ageGatePassed();

  static StartupHooks& Hooks();

  void SetPaths();
  engine::Routine DoStartupRoutine();
  engine::Routine WaitAndPlayStartupVideo();
  engine::Routine DoAndroidStartup();
  engine::Routine DoFirstRunCheck();
  engine::Routine WaitForData(std::shared_ptr<engine::WebRequest> request, std::string filepath);
  void DownloadTermsAndConditions();
  void CopyStartingTerms();
  void TurnSoundOn();
  void StartMusic();
  void Clear() { ClearStatic(); }
  static void ClearStatic();
  static void setTutState(bool good);
  static void setAgeGateState(bool good);
  static void ResetCompleteFlowKey();

  // Region of the built-in offline legal text ("uk" for every language without its own).
  static const char* RegionFor(LanguageId lang);
  static std::filesystem::path RegionTextFile(const std::string& region);

  // The running legal-page requests (tests).
  const std::shared_ptr<engine::WebRequest>& termsRequest() const { return termsRequest_; }
  const std::shared_ptr<engine::WebRequest>& privacyRequest() const { return privacyRequest_; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool copyVoiceFile(const char* name);
  void stopDownloads();
  engine::EventId languageListener_ = 0;
  std::shared_ptr<engine::WebRequest> termsRequest_;
  std::shared_ptr<engine::WebRequest> privacyRequest_;
};
