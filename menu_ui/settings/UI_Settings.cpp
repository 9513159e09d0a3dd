/*
 * Runs the settings page and the small components around it: the way back from help, links out of
 * the app, the microphone request and the animated eyes. What the page needs from elsewhere comes
 * through one shared set of optional hooks, looked up at the moment of use, with a local fallback
 * for several of them. Button listeners are added once behind a wired_ flag, while the state on
 * display is read afresh when a page is enabled. Links go through one function that checks the
 * target and then consults the age gate. The timed parts are engine routines held by handles, so a
 * second start can be prevented or replace the first.
 */
#include "menu_ui/settings/UI_Settings.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "device/LinkOpener.h"
#include "device/Sharing.h"
#include "diagnostics/Debug.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedAsset.h"
#include "localisation/LocalisedTextField.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/audio/UI_Audio.h"
#include "menu_ui/settings/UI_AgeGate.h"
#include "startup/Startup.h"
#include "startup/config/Config.h"

using namespace engine;

// Built on the first call, so hooks can be set whatever the order of static initialisation.
// Callers get the one shared object by reference and may change it.
SettingsHooks& Settings() {
  static SettingsHooks hooks;
  return hooks;
}

const char* const kTutorialStepKeys[5] = {"intTutAddChar", "intTutSelectEmote", "intTutDragChar", "intTutMoreItems",
                                          "intTutRecord"};

void ClearTutorialFlags() {
  for (const char* key : kTutorialStepKeys) Prefs::SetInt(key, 0);
  Startup::ResetCompleteFlowKey();
}

// ---- settings page -----------------------------------------------------------------------

namespace {
constexpr Color kNamedState{0.878f, 0.149f, 0.149f, 1};
constexpr Color kOtherState{0.494f, 0.102f, 0.224f, 1};
constexpr float kNamedStateY = 2;
constexpr float kOtherStateY = -3;

// Changes the height only and keeps the x the layout gave the text. A missing text is skipped.
void Place(ui::Text* t, Color c, float y) {
  if (!t) return;
  t->color = c;
  auto& rt = ui::RectOf(t->object());
  rt.anchoredPosition = {rt.anchoredPosition.x, y};
  t->SetDirty();
}

std::string Upper(std::string s) {
  // Latin letters only: other scripts have no case, and their bytes must stay as they are.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}
}  // namespace

void UI_Settings::Start() {
  // A second pass would add the listeners twice, and one press on the sound button would then
  // toggle twice and end where it began.
  if (wired_) return;
  wired_ = true;
  // The handler captures this, so the returned id is kept for OnDestroy to remove it.
  languageSub_ = LocalisationManager::e_languageApplied.Add([this] { UpdatePreview(); });
  if (auto* b = m_languagesBtn.get()) b->onClick.Add([this] { ShowLanguages(); });
  if (auto* b = m_resetTutorials.get()) b->onClick.Add([this] { ResetTutorials(); });
  if (auto* b = m_terms.get())
    b->onClick.Add([this] {
      // The hook is tested at the press, not when wiring, so one set after Start still takes
      // effect.
      if (Settings().showTerms)
        Settings().showTerms();
      else if (m_builtInLegal)
        m_builtInLegal(true);
    });
  if (auto* b = m_privacy.get())
    b->onClick.Add([this] {
      if (Settings().showPrivacy)
        Settings().showPrivacy();
      else if (m_builtInLegal)
        m_builtInLegal(false);
    });
  if (auto* b = m_soundButton.get()) b->onClick.Add([this] { ToggleAudio(); });
}

void UI_Settings::OnDestroy() {
  if (languageSub_) LocalisationManager::e_languageApplied.Remove(languageSub_);
  languageSub_ = 0;
}

namespace {
void HideTutorials() {
  if (Settings().hideTutorials)
    Settings().hideTutorials();
  else
    menu_ui::menu::HideTutorials();
}
}  // namespace

void UI_Settings::OnEnable() {
  Initialise();
  HideTutorials();
}

void UI_Settings::Initialise() {
  UpdatePreview();
  if (Settings().hideLanguages) Settings().hideLanguages();
  SetAudioToggle();
}

void UI_Settings::UpdatePreview() {
  // Without a language chooser the button would lead nowhere: it and its label hide.
  const bool chooser = static_cast<bool>(Settings().showLanguages);
  if (auto* b = m_languagesBtn.get()) b->object().SetActive(chooser);
  // Must follow the SetActive call above, because the row is laid out from the tiles' active
  // flags.
  layTiles();
  auto* t = m_currentLanguageText.get();
  if (!t) return;
  t->object().SetActive(chooser && Settings().languageTitle);
  if (!chooser || !Settings().languageTitle) return;
  t->text = Upper(Settings().languageTitle());
  if (auto* l = t->object().GetComponent<LocalisedText>())
    l->Localise();
  else
    t->SetDirty();
}

void UI_Settings::layTiles() {
  std::vector<engine::SceneObject*> shown;
  for (auto& t : m_tileRow)
    if (t && t->activeSelf()) shown.push_back(t.get());
  // Centres the row on x = 0. With a step of 200, three shown tiles stand at -200, 0 and 200, and
  // two at -100 and 100.
  const float first = -m_tileStep * static_cast<float>(shown.size() - 1) / 2;
  for (size_t i = 0; i < shown.size(); ++i)
    ui::RectOf(*shown[i]).anchoredPosition.x = first + m_tileStep * static_cast<float>(i);
}

void UI_Settings::ShowLanguages() {
  if (Settings().showLanguages) Settings().showLanguages();
}

void UI_Settings::SetLanguage(int lang) {
  // The argument is a position in m_languages, not a LanguageId; one outside the list changes
  // nothing.
  if (lang < 0 || lang >= static_cast<int>(m_languages.size())) return;
  if (auto* lm = LocalisationManager::instance()) {
    lm->SetLanguage(m_languages[static_cast<size_t>(lang)]);
    lm->CollectFields();
  }
  UpdatePreview();
}

// Only draws the state and stores nothing. The text naming the current state gets the named colour
// and height, the other text the second pair, so the two swap places on each toggle.
void UI_Settings::showState(bool on) {
  if (auto* a = m_audio.get()) a->sprite = on ? m_audioOn : m_audioOff;
  Place(on ? m_soundOnText.get() : m_soundOffText.get(), kNamedState, kNamedStateY);
  Place(on ? m_soundOffText.get() : m_soundOnText.get(), kOtherState, kOtherStateY);
}

void UI_Settings::SetAudioToggle() { showState(Prefs::GetInt(UI_Audio::kPrefKey, 0) == 1); }

void UI_Settings::ToggleAudio() {
  // Only a stored 1 counts as on. A missing key reads as 0, so the first press turns the sound on.
  const bool on = Prefs::GetInt(UI_Audio::kPrefKey, 0) != 1;
  showState(on);
  if (auto* a = UI_Audio::instance())
    a->SetAudio(on ? 1 : 0);
  else
    Prefs::SetInt(UI_Audio::kPrefKey, on ? 1 : 0);
}

void UI_Settings::ResetTutorials() {
  if (Settings().resetTutorials)
    Settings().resetTutorials();
  else
    ClearTutorialFlags();
  if (m_introScreen) m_introScreen->NewGame();
}

// ---- help pages --------------------------------------------------------------------------

namespace {
bool g_showingTuts = false;
}

bool UI_SettingsHelp::s_showingTuts() { return g_showingTuts; }
void UI_SettingsHelp::set_s_showingTuts(bool on) { g_showingTuts = on; }

void UI_SettingsHelp::Start() {
  if (wired_) return;
  wired_ = true;
  if (auto* b = m_backButton.get()) b->onClick.Add([this] { GoBack(); });
}

void UI_SettingsHelp::OnEnable() {
  m_screen = this;
  SceneObject* left = from_.get();
  // A panel given by OpenFrom wins over the screen handler's previous screen. If the origin is
  // neither settings panel, m_dest keeps its earlier value.
  if (!left)
    if (auto* h = UI_ScreenHandler::instance()) left = h->m_previousScreen.get();
  if (left && left == m_gameSettings.get()) m_dest = destination::game;
  if (left && left == m_homeSettings.get()) m_dest = destination::home;
  // The given panel counts for one opening only; a later opening by another route must not reuse
  // it.
  from_.reset();
}

void UI_SettingsHelp::OpenFrom(SceneObject* settingsPanel) {
  // Set before opening, since OnEnable reads it to choose the way back.
  from_ = settingsPanel;
  menu_ui::menu::Open(&object());
}

void UI_SettingsHelp::GoBack() {
  menu_ui::menu::Close(&object());
  SceneObject* to = m_dest == destination::game ? m_gameSettings.get() : m_homeSettings.get();
  // Help may have been lying over a settings panel that is still showing; closing help is then
  // enough.
  if (!to || to->activeInHierarchy()) return;
  // The editor's settings lie over the editor; home's are a screen of their own.
  if (m_dest == destination::game)
    menu_ui::menu::Open(to);
  else
    menu_ui::menu::GoToScreen(to);
}

void UI_SettingsHelp::ComeBackToHelp() {
  g_showingTuts = false;
  HideTutorials();
}

void UI_SettingsHelp::GoToGameScreen() { menu_ui::menu::HideAllEditorUI(); }

// ---- links -------------------------------------------------------------------------------

void UI_WebLink::OnEnable() {
  if (m_firesOnOpen) FireAutoLink();
}

// Closing the page during the wait cancels the automatic link.
void UI_WebLink::OnDisable() { StopRoutine(c_storeLink); }

// Opens target, while shown is the readable form handed to m_showAddress. For mail these differ:
// the full mailto address against the bare recipient.
void UI_WebLink::leave(const std::string& target, const std::string& shown) {
  // Checked before the age gate, so a refused link never brings the gate up.
  if (!device::LinkOpener::IsAllowed(target)) {
    Debug::Log("link: refused " + target.substr(0, 80));
    return;
  }
  // The gate may run go much later, so it holds copies of the strings and the callback and does
  // not refer to this component.
  auto show = m_showAddress;
  auto go = [target, shown, show] {
    if (device::LinkOpener::Open(target) == device::LinkOpener::Result::noHandler && show) show(shown);
  };
  if (m_ageGate && !Startup::s_ageGatePassed())
    m_ageGate->OpenFor(go);
  else
    go();
}

void UI_WebLink::openLink() { leave(url, url); }

std::string UI_WebLink::MailToAddress() const {
  std::string subject;
  if (mailToSubject) subject = mailToSubject->m_data.getString().value_or("");
  // The localised body wins; without the asset, or when it yields no string, the plain mailToBody
  // is used.
  const std::string body = mailToBodyText ? mailToBodyText->m_data.getString().value_or(mailToBody) : mailToBody;
  using device::LinkOpener;
  return "mailto:" + LinkOpener::PercentEncode(mailToReciever, "@") + "?subject=" + LinkOpener::PercentEncode(subject) +
         "&body=" + LinkOpener::PercentEncode(body);
}

void UI_WebLink::openMailToLink() {
  if (mailToReciever.empty()) return;
  leave(MailToAddress(), mailToReciever);
}

void UI_WebLink::OpenRateLink() {
  // The desktop has no store app: the app's own page stands for it.
  url = Config::instance() ? Config::instance()->m_appPageUrl : std::string();
  if (url.empty()) {
    Debug::Log("link: no app page is set");
    return;
  }
  openLink();
}

void UI_WebLink::FireAutoLink() {
  // While a wait is running, a further call neither restarts it nor queues a second link.
  if (c_storeLink.running()) return;
  c_storeLink = StartRoutine(StoreLink());
}

Routine UI_WebLink::StoreLink() {
  // Falls back to three seconds when there is no Config instance.
  const float wait = Config::instance() ? Config::instance()->m_timeToStore : 3.0f;
  Wait w = WaitForSeconds(wait);
  co_await w;
  openLink();
  if (!m_autoReturnScreen) co_return;
  // The nearest switchable screen above this object makes the change; the menu does so only if
  // there is none.
  if (auto* screen = object().GetComponentInParent<UI_SwitchableScreen>())
    screen->GoToScreen(m_autoReturnScreen.get());
  else
    menu_ui::menu::GoToScreen(m_autoReturnScreen.get());
}

// ---- microphone notice -------------------------------------------------------------------

namespace {
int g_micRequests = 0;
}

int UI_MicPermissions::RequestsMade() { return g_micRequests; }

void UI_MicPermissions::OnEnable() {
  // Once, however often the notice opens: one press asks once.
  if (wired_ || !m_button) return;
  wired_ = true;
  // The listener captures nothing, so it does not depend on this component's lifetime.
  m_button->onClick.Add([] {
    ++g_micRequests;
    AudioPermission::RequestMicrophonePermission();
  });
}

// ---- eyes --------------------------------------------------------------------------------

namespace {
// Counted in frames, not seconds: at 60 frames a second the eyes hold for about 1.2 seconds and a
// blink for about 0.08.
constexpr int kOpenFrames = 70;
constexpr int kBlinkFrames = 5;

std::mt19937& Rng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}
std::function<int(int, int)> g_index;
std::function<float(float, float)> g_pitch;

int RandomIndex(int lo, int hi) {
  if (g_index) return g_index(lo, hi);
  return std::uniform_int_distribution<int>(lo, hi)(Rng());
}
float RandomPitch(float lo, float hi) {
  if (g_pitch) return g_pitch(lo, hi);
  return std::uniform_real_distribution<float>(lo, hi)(Rng());
}
}  // namespace

// Passing empty functions brings the real random draws back.
void SettingsPage_Eyeballs::SetRandom(std::function<int(int, int)> index, std::function<float(float, float)> pitch) {
  g_index = std::move(index);
  g_pitch = std::move(pitch);
}

// Routines end while the page is hidden: the eyes start looking again each time it shows.
void SettingsPage_Eyeballs::OnEnable() {
  // The page may have been hidden in mid-blink; a stale flag would make the first draw count as
  // the end of that blink.
  blinking = false;
  timer(kOpenFrames);
}

void SettingsPage_Eyeballs::timer(int frames) {
  // Stopping the old routine first keeps a single one changing the sprite.
  StopRoutine(m_timer);
  m_timer = StartRoutine(Timer(frames));
}

void SettingsPage_Eyeballs::Show(int index, int frames) {
  if (index < 0 || index >= static_cast<int>(EyeballList.size())) return;
  // Compared before shown_ is overwritten. The squeak needs a real change with the eyes open:
  // drawing the same picture again is silent, and so is closing, because Timer sets blinking
  // before it calls Show.
  const bool changed = index != shown_;
  shown_ = index;
  if (auto* r = m_renderer.get()) r->sprite = EyeballList[static_cast<size_t>(index)];
  if (changed && !blinking && m_eyeSqueak) {
    m_eyeSqueak->setPitch(RandomPitch(0.6f, 0.9f));
    m_eyeSqueak->Play();
  }
  if (frames > 0) timer(frames);
}

Routine SettingsPage_Eyeballs::Timer(int frames) {
  // One routine runs the whole time: each step shows a sprite and waits its frames.
  for (;;) {
    for (int i = 0; i < frames; ++i) {
      Wait w = NextFrame();
      co_await w;
    }
    const int count = static_cast<int>(EyeballList.size());
    // With fewer than two sprites there is nothing to alternate, and the draw from 1 to count - 1
    // would have an empty range.
    if (count < 2) co_return;
    int index = 0;
    if (blinking) {
      // Leaves out entry 0, so a blink is always followed by open eyes. With five sprites this
      // draws 1 to 4, while the draw below takes 0 to 4 and so blinks about one time in five.
      index = RandomIndex(1, count - 1);
      blinking = false;
      frames = kOpenFrames;
    } else {
      index = RandomIndex(0, count - 1);
      if (index == 0) {
        blinking = true;
        if (m_eyeLids) {
          m_eyeLids->setPitch(RandomPitch(0.9f, 1.1f));
          m_eyeLids->Play();
        }
        frames = kBlinkFrames;
      } else {
        frames = kOpenFrames;
      }
    }
    // Passes 0 frames because a positive count would make Show restart the timer, stopping the
    // very routine that is running here. The new wait is carried by frames into the next turn of
    // the loop.
    Show(index, 0);
  }
}
