#pragma once
// The settings page (sound on/off, language, legal pages, tutorial reset), the help pages'
// way back, the links that leave the app, the microphone notice's button and the eyes that
// watch from the settings page.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "localisation/LanguageId.h"
#include "menu_ui/MenuLinks.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui
class LocalisedAsset;
class UI_AgeGate;
class UI_IntroScreen;

// What the settings page reaches in other parts of the app. Each is optional: an unset
// language popup hides the language button; unset legal pages show the built-in text.
struct SettingsHooks {
  // The language chooser: opens it for the page; its title names the current language.
  std::function<void()> showLanguages;
  std::function<void()> hideLanguages;
  std::function<std::string()> languageTitle;
  // The agreement page at its terms or privacy section; unset: the built-in legal text.
  std::function<void()> showTerms;
  std::function<void()> showPrivacy;
  // Clears every tutorial's progress (a tutorial handler); unset, the stored flags are cleared.
  std::function<void()> resetTutorials;
  // Hides the interactive tutorials and the helper text while a menu shows; unset: the menus' own.
  std::function<void()> hideTutorials;
};
SettingsHooks& Settings();

// The prefs keys of the five interactive tutorial steps, in step order.
extern const char* const kTutorialStepKeys[5];
// Stores every step as not done and clears the tutorial-completed flag.
void ClearTutorialFlags();

class UI_Settings : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> m_audio;
  engine::SpritePtr m_audioOn, m_audioOff;
  engine::Ref<engine::ui::Text> m_soundOnText, m_soundOffText;
  engine::Ref<engine::ui::Text> m_currentLanguageText;
  engine::Ref<engine::ui::Button> m_languagesBtn, m_terms, m_privacy, m_resetTutorials;
  engine::Ref<engine::ui::Button> m_soundButton;
  std::vector<LanguageId> m_languages;
  engine::Ref<engine::SceneObject> m_languagePopup;
  engine::Ref<UI_IntroScreen> m_introScreen;
  // The big tiles in a row (sound, help, language), spaced `m_tileStep` apart and centred:
  // a hidden tile leaves no gap.
  std::vector<engine::Ref<engine::SceneObject>> m_tileRow;
  float m_tileStep = 0;
  // Shows the built-in legal text (terms or privacy) while no agreement page is hooked up.
  std::function<void(bool terms)> m_builtInLegal;

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Initialise();
  void UpdatePreview();
  void ShowLanguages();
  void SetLanguage(int lang);
  void SetAudioToggle();
  void ToggleAudio();
  void ResetTutorials();

 private:
  void showState(bool on);
  void layTiles();
  bool wired_ = false;
  engine::EventId languageSub_ = 0;
};

class UI_SettingsHelp : public MenuScreen {
 public:
  enum class destination { home = 0, game = 1 };
  engine::Ref<engine::ui::Button> m_backButton;
  destination m_dest = destination::home;
  engine::Ref<engine::SceneObject> m_homeSettings, m_gameSettings;
  engine::Ref<MenuScreen> m_screen;

  static bool s_showingTuts();
  static void set_s_showingTuts(bool on);

  void Start() override;
  void OnEnable() override;
  void GoBack();
  void ComeBackToHelp();
  void GoToGameScreen();

  // Opens the help pages from a settings panel (the panel the way back leads to).
  void OpenFrom(engine::SceneObject* settingsPanel);

 private:
  bool wired_ = false;
  engine::Ref<engine::SceneObject> from_;
};

class UI_WebLink : public engine::Component {
 public:
  std::string url;
  std::string mailToReciever;
  std::shared_ptr<LocalisedAsset> mailToSubject;
  std::string mailToBody;
  // The body in the interface language, when set (else mailToBody).
  std::shared_ptr<LocalisedAsset> mailToBodyText;
  bool m_firesOnOpen = false;
  engine::Ref<engine::SceneObject> m_autoReturnScreen;
  engine::RoutineHandle c_storeLink;
  // Links that leave the app wait behind the age gate until a grown-up passed it.
  engine::Ref<UI_AgeGate> m_ageGate;
  // Shows an address that no program here could open (the mail address without a mail program).
  std::function<void(const std::string& address)> m_showAddress;

  void OnEnable() override;
  void OnDisable() override;
  void openLink();
  void openMailToLink();
  void OpenRateLink();
  void FireAutoLink();

  // The mail link's address: recipient, subject and body percent-encoded.
  std::string MailToAddress() const;

 private:
  void leave(const std::string& target, const std::string& shown);
  engine::Routine StoreLink();
};

class UI_MicPermissions : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> m_button;
  void OnEnable() override;
  // How many requests one press makes (tests).
  static int RequestsMade();

 private:
  bool wired_ = false;
};

class SettingsPage_Eyeballs : public engine::Component {
 public:
  std::vector<engine::SpritePtr> EyeballList;  // entry 0: the eyes closed
  engine::Ref<engine::AudioSource> m_eyeLids, m_eyeSqueak;
  bool blinking = false;
  engine::RoutineHandle m_timer;
  engine::Ref<engine::ui::Image> m_renderer;

  void OnEnable() override;
  void Show(int index, int frames);
  int shown() const { return shown_; }
  // Random draws (tests): `index(lo, hi)` gives an int in [lo, hi]; `pitch(lo, hi)` a float.
  static void SetRandom(std::function<int(int, int)> index, std::function<float(float, float)> pitch);

 private:
  void timer(int frames);
  engine::Routine Timer(int frames);
  int shown_ = -1;
};
