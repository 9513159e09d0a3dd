// Settings, help pages and the age gate in the main scene, driven through the input queue:
// clicks, drags on the wheels, the mouse wheel.
#include <algorithm>
#include <cmath>
#include <set>

#include "app/MainScene.h"
#include "device/LinkOpener.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/video/VideoPlayer.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/KeyboardNavigation.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/audio/UI_Audio.h"
#include "menu_ui/settings/SettingsPanels.h"
#include "menu_ui/settings/UI_AgeGate.h"
#include "menu_ui/settings/UI_Settings.h"
#include "startup/Agreements.h"
#include "startup/Startup.h"
#include "startup/config/Config.h"
#include "tests/editor/MainSceneJourney.h"

namespace settingstest {
using namespace engine;
using editortest::MainSceneJourney;

// 17 December 2026, 16:00: the clock of every journey here.
constexpr AgeGateClock kToday{2026, 12, 17, 16, 0, 0};

class Settings : public MainSceneJourney {
 protected:
  void SetUp() override {
    MainSceneJourney::SetUp();
    age_gate::SetClock([] { return kToday; });
  }
  void TearDown() override {
    age_gate::SetClock({});
    device::LinkOpener::SetRunner({});
    MainSceneJourney::TearDown();
  }
  void Load(int w = 1280, int h = 720) {
    LoadMainScene(w, h);
    gate = Engine::Get().FindObjectOfType<UI_AgeGate>(true);
    ASSERT_NE(gs, nullptr);
    ASSERT_NE(gate, nullptr);
  }
  static float PixelsPerUnit(SceneObject* o) {
    ui::Canvas::UpdateAll();
    Affine2D a;
    ui::RectOf(*o).PixelAffine(a);
    return std::fabs(a.Apply({0, 100}).y - a.Apply({0, 0}).y) / 100;
  }
  // A click on something hidden is a fault of the test's way, not a miss.
  void Click(SceneObject* o, int settle = 20) {
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->activeInHierarchy()) << o->name();
    MainSceneJourney::Click(o, settle);
  }
  void Click(Component* c, int settle = 20) { Click(&c->object(), settle); }
  // A screen by name (the base's Named finds any object).
  static SceneObject* Named(const std::string& name) {
    for (auto* s : Engine::Get().FindObjectsOfType<UI_SwitchableScreen>(true))
      if (s->object().name() == name) return &s->object();
    return nullptr;
  }
  // Turns a wheel by finger to entry `index`, a few entries per drag as a hand would.
  void TurnTo(UI_ScrollSelector* w, int index) {
    const float step = 110 * PixelsPerUnit(&w->object());
    while (w->getIndexValue() != index) {
      const int by = std::clamp(index - w->getIndexValue(), -2, 2);
      const Vec2 from = Centre(&w->object());
      // Pulled up (input y counts up): later entries come to the middle.
      touch.Drag(from, {from.x, from.y + by * step}, 8);
      Frames(w->snapTime + 2);
      if (by == 0) break;
    }
  }
  void OpenGateFromShare() {
    auto* share = Engine::Get().FindObjectOfType<UI_ShareScreen>(true);
    ASSERT_NE(share, nullptr);
    menu_ui::menu::GoToScreen(&share->object());
    Frames(30);
    Click(share->m_instructions.get());
  }
  UI_AgeGate* gate = nullptr;
};

TEST(AgeGateDates, AgesAndMonthLengths) {
  struct Case {
    int y, m, d;
    AgeGateClock now;
    int minAge;
    bool passes;
  };
  const Case cases[] = {
      {2013, 12, 17, kToday, 13, true},                    // 13 years ago this morning
      {2013, 12, 18, kToday, 13, false},                   // a day short
      {2013, 12, 17, {2026, 12, 17, 0, 0, 0}, 13, false},  // at midnight the day is not over
      {2015, 2, 28, {2028, 2, 29, 10, 0, 0}, 13, true},    // from 29 February: 28 February
      {2015, 3, 1, {2028, 2, 29, 10, 0, 0}, 13, false},
      {2026, 1, 1, kToday, 13, false},  // the wheels untouched
      {2026, 1, 1, kToday, 0, true},
      {2023, 2, 29, kToday, 1, false},  // no such day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    EXPECT_EQ(age_gate::IsOldEnough(c.y, c.m, c.d, c.now, c.minAge), c.passes);
  }
  const std::tuple<int, int, int> months[] = {{2024, 2, 29}, {2023, 2, 28},  {1900, 2, 28}, {2000, 2, 29},
                                              {2023, 4, 30}, {2023, 12, 31}, {2023, 13, 0}};
  for (auto [y, m, days] : months) EXPECT_EQ(age_gate::DaysInMonth(y, m), days) << y << "-" << m;
}

// The share screen's instructions wait behind the gate: 14 years back passes, the
// instructions follow, and the next start asks nothing.
TEST_F(Settings, AgeGatePassesFourteenYearsBackAndIsNotAskedAgain) {
  Load();
  OpenGateFromShare();
  ASSERT_TRUE(Showing(&gate->object()));
  auto* share = Engine::Get().FindObjectOfType<UI_ShareScreen>(true);
  EXPECT_FALSE(Showing(share->m_instructionsPopup.get()));

  // The chosen entry stands in the middle of its wheel once the wheels have rolled in.
  Frames(40);
  for (auto* w : {gate->daySelector.get(), gate->monthSelector.get(), gate->yearSelector.get()}) {
    const Vec2 mid = Centre(&w->object());
    const Vec2 entry = Centre(w->m_values[0].get());
    EXPECT_NEAR(entry.y, mid.y, 1.0f) << w->object().name();
  }
  TurnTo(gate->yearSelector.get(), 14);
  TurnTo(gate->monthSelector.get(), 11);
  TurnTo(gate->daySelector.get(), 16);
  EXPECT_EQ(gate->currentYear, 2012);
  EXPECT_EQ(gate->currentMonth, 12);
  EXPECT_EQ(gate->currentDay, 17);
  const Vec2 mid = Centre(&gate->daySelector->object());
  EXPECT_NEAR(Centre(gate->daySelector->m_values[16].get()).y, mid.y, 1.0f);

  Click(ButtonIn(&gate->object(), "Confirm"));
  EXPECT_FALSE(Showing(&gate->object()));
  EXPECT_TRUE(Showing(gate->successScreen.get()));
  EXPECT_TRUE(Startup::s_ageGatePassed());
  Click(ButtonIn(gate->successScreen.get(), "OK"));
  EXPECT_TRUE(Showing(share->m_instructionsPopup.get()));

  // Next start: straight to the instructions.
  Load();
  OpenGateFromShare();
  share = Engine::Get().FindObjectOfType<UI_ShareScreen>(true);
  EXPECT_FALSE(Showing(&gate->object()));
  EXPECT_TRUE(Showing(share->m_instructionsPopup.get()));
}

// Twelve years back fails; the gate opened again lists each year once, from this year down.
TEST_F(Settings, AgeGateFailsTwelveYearsBackAndReopensWithEachYearOnce) {
  Load();
  OpenGateFromShare();
  TurnTo(gate->yearSelector.get(), 12);
  TurnTo(gate->monthSelector.get(), 11);
  TurnTo(gate->daySelector.get(), 16);
  Click(ButtonIn(&gate->object(), "Confirm"));
  EXPECT_TRUE(Showing(gate->failureScreen.get()));
  EXPECT_FALSE(Startup::s_ageGatePassed());
  Click(ButtonIn(gate->failureScreen.get(), "OK"));
  EXPECT_FALSE(Showing(gate->failureScreen.get()));

  auto* share = Engine::Get().FindObjectOfType<UI_ShareScreen>(true);
  Click(share->m_instructions.get());
  ASSERT_TRUE(Showing(&gate->object()));
  Frames(2);  // the old entries go at the end of the frame
  std::set<std::string> years;
  int entries = 0;
  for (auto& c : gate->yearSelector->m_PanelScroll->children()) {
    years.insert(c->GetComponent<ui::Text>()->text);
    ++entries;
  }
  EXPECT_EQ(entries, gate->numberOfYears);
  EXPECT_EQ(static_cast<int>(years.size()), gate->numberOfYears);
  EXPECT_EQ(gate->yearSelector->getIntValue(), 2026);
  // What the wheels show is what is checked: 1 January of this year.
  EXPECT_EQ(gate->currentYear, 2026);
  EXPECT_EQ(gate->currentMonth, 1);
  EXPECT_EQ(gate->currentDay, 1);
  EXPECT_FALSE(Showing(share->m_instructionsPopup.get()));
}

// Without dragging: a click on the entry under the band, or Enter on it from the keyboard,
// turns the wheel one entry.
TEST_F(Settings, WheelsTurnByClickAndByKeyboard) {
  Load();
  OpenGateFromShare();
  Click(ButtonIn(&gate->yearSelector->object(), "Later"));
  EXPECT_EQ(gate->currentYear, 2025);
  Click(ButtonIn(&gate->yearSelector->object(), "Earlier"));
  EXPECT_EQ(gate->currentYear, 2026);
  // A drag that starts on such an entry only drags.
  const Vec2 from = Centre(&ButtonIn(&gate->yearSelector->object(), "Later")->object());
  touch.Drag(from, {from.x, from.y + 2 * 110 * PixelsPerUnit(&gate->yearSelector->object())}, 8);
  Frames(gate->yearSelector->snapTime + 2);
  EXPECT_EQ(gate->currentYear, 2024);

  auto* keys = Engine::Get().FindObjectOfType<KeyboardNavigation>();
  ASSERT_NE(keys, nullptr);
  auto* later = ButtonIn(&gate->daySelector->object(), "Later");
  auto key = [](const char* name) {
    sstest::QueueKey(InputFrame::Kind::KeyDown, name);
    Frames(1);
    sstest::QueueKey(InputFrame::Kind::KeyUp, name);
    Frames(2);
  };
  for (int i = 0; i < 20 && keys->focused() != later; ++i) key("Tab");
  ASSERT_EQ(keys->focused(), later);
  key("Return");
  Frames(6);  // past the buttons' re-click lock; the ring stays on the button meanwhile
  EXPECT_EQ(keys->focused(), later);
  key("Return");
  Frames(gate->daySelector->snapTime + 2);
  EXPECT_EQ(gate->currentDay, 3);
  // Escape closes the gate, as its close button does.
  key("Escape");
  Frames(20);
  EXPECT_FALSE(Showing(&gate->object()));
}

// Day 31, then February: 29 days in a leap year with the last one chosen and centred; a
// year change to a common year rebuilds the days again (28).
TEST_F(Settings, ShorterMonthsAndYearsKeepTheDayInside) {
  Load();
  OpenGateFromShare();
  auto* day = gate->daySelector.get();
  TurnTo(gate->yearSelector.get(), 2);  // 2024
  TurnTo(day, 30);
  ASSERT_EQ(gate->currentDay, 31);
  TurnTo(gate->monthSelector.get(), 1);
  Frames(2);
  EXPECT_EQ(day->m_values.size(), 29u);
  EXPECT_EQ(gate->currentDay, 29);
  EXPECT_EQ(day->getIndexValue(), 28);
  EXPECT_NEAR(Centre(day->m_values[28].get()).y, Centre(&day->object()).y, 1.0f);

  // The mouse wheel turns a wheel a notch at a time: down to 2023.
  const Vec2 y = Centre(&gate->yearSelector->object());
  sstest::Queue(InputFrame::Kind::MouseMove, 0, y);
  Frames(1);
  sstest::Queue(InputFrame::Kind::Wheel, 0, {0, -1});
  Frames(gate->yearSelector->snapTime + 2);
  EXPECT_EQ(gate->currentYear, 2023);
  EXPECT_EQ(day->m_values.size(), 28u);
  EXPECT_EQ(gate->currentDay, 28);
  EXPECT_FALSE(age_gate::IsOldEnough(gate->currentYear, 2, 29, kToday, 0) && gate->currentDay == 29);
}

// The wheels follow the interface language: month-day-year, year-month-day, day-month-year,
// and Arabic's year-month-day from the right.
TEST_F(Settings, WheelOrderFollowsTheLanguage) {
  Load();
  const std::pair<LanguageId, std::vector<std::string>> cases[] = {
      {LanguageId::English, {"MonthWheel", "DayWheel", "YearWheel"}},
      {LanguageId::Swedish, {"YearWheel", "MonthWheel", "DayWheel"}},
      {LanguageId::French, {"DayWheel", "MonthWheel", "YearWheel"}},
      // Read from the right: year, month, day.
      {LanguageId::Arabic, {"DayWheel", "MonthWheel", "YearWheel"}},
  };
  for (const auto& [lang, order] : cases) {
    SCOPED_TRACE(static_cast<int>(lang));
    LocalisationManager::instance()->SetLanguage(lang);
    Frames(1);
    OpenGateFromShare();
    ASSERT_TRUE(Showing(&gate->object()));
    std::vector<std::pair<float, std::string>> byX;
    for (auto* w : {gate->daySelector.get(), gate->monthSelector.get(), gate->yearSelector.get()})
      byX.emplace_back(Centre(&w->object()).x, w->object().name());
    std::sort(byX.begin(), byX.end());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(byX[i].second, order[i]);
    Click(ButtonIn(&gate->object(), "Close"));
    EXPECT_FALSE(Showing(&gate->object()));
  }
}

float Loudness() {
  std::vector<float> out(2048 * 2);
  Mixer::Get().Render(out.data(), 2048);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  return peak;
}

// Sound off silences the mixer's output and sound on brings it back; both are kept.
TEST_F(Settings, SoundButtonSilencesTheMixerAndBringsItBack) {
  Load();
  auto* audio = UI_Audio::instance();
  ASSERT_NE(audio, nullptr);
  std::vector<float> tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
  auto* src = audio->AddAudioSource(AudioClip::FromSamples("tone", tone, 1, 22050));
  src->setLoop(true);
  src->Play();
  ASSERT_GT(Loudness(), 0.05f);

  auto* home = Named("HomeScreen");
  Click(ButtonIn(home, "Settings"), 30);
  auto* settings = Named("SettingsScreen");
  ASSERT_TRUE(Showing(settings));
  auto* page = settings->GetComponent<UI_Settings>();
  // Nothing stored yet: the first press shows and stores sound on.
  ASSERT_FALSE(Prefs::HasKey(UI_Audio::kPrefKey));
  Click(ButtonIn(settings, "Sound"));
  EXPECT_EQ(Prefs::GetInt(UI_Audio::kPrefKey, 0), 1);
  EXPECT_EQ(page->m_audio->sprite, page->m_audioOn);
  EXPECT_GT(Loudness(), 0.05f);
  Click(ButtonIn(settings, "Sound"));
  EXPECT_EQ(Prefs::GetInt(UI_Audio::kPrefKey, 0), 0);
  EXPECT_EQ(page->m_audio->sprite, page->m_audioOff);
  EXPECT_LT(Loudness(), 1e-3f);
  Click(ButtonIn(settings, "Sound"));
  EXPECT_EQ(Prefs::GetInt(UI_Audio::kPrefKey, 0), 1);
  EXPECT_GT(Loudness(), 0.05f);
  src->Stop();
}

// Help from home and back returns to home's settings, then home; from the editor's Help
// button and back to the editor, which kept its step.
TEST_F(Settings, HelpAndBackReturnWhereItCameFrom) {
  Load();
  auto* home = Named("HomeScreen");
  Click(ButtonIn(home, "Settings"), 30);
  auto* settings = Named("SettingsScreen");
  Click(ButtonIn(settings, "Help"));
  auto* help = Named("HelpPages");
  ASSERT_TRUE(Showing(help));
  Click(ButtonIn(help, "Right"));
  Click(ButtonIn(help, "Back"), 40);
  EXPECT_FALSE(Showing(help));
  EXPECT_TRUE(Showing(settings));
  Click(ButtonIn(settings, "Home"), 40);
  EXPECT_TRUE(Showing(home));
  EXPECT_FALSE(Showing(settings));

  Click(ButtonIn(home, "NewStory"), 60);
  ASSERT_EQ(gs->m_phase, currentPhase::backgrounds);
  auto* helpButton = gs->m_topBarHandler->m_helpButton.get();
  ASSERT_TRUE(Showing(&helpButton->object()));
  Click(helpButton, 30);
  auto* game = Named("GameSettings");
  ASSERT_TRUE(Showing(game));
  Click(ButtonIn(game, "Help"));
  ASSERT_TRUE(Showing(help));
  Click(ButtonIn(help, "Back"), 40);
  EXPECT_TRUE(Showing(game));
  EXPECT_FALSE(Showing(settings));
  Click(ButtonIn(game, "Close"), 40);
  EXPECT_FALSE(Showing(game));
  EXPECT_TRUE(gs->object().activeInHierarchy());
  EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
}

// Learn again clears every tutorial step and starts a new story at the first step.
TEST_F(Settings, ResetTutorialsStartsANewStoryWithTheTutorialsCleared) {
  Load();
  for (const char* key : kTutorialStepKeys) Prefs::SetInt(key, 1);
  Startup::setTutState(true);
  auto* home = Named("HomeScreen");
  Click(ButtonIn(home, "Settings"), 30);
  // With no app page or address set, their buttons are not shown.
  EXPECT_FALSE(Showing(&ButtonIn(Named("SettingsScreen"), "Rate")->object()));
  EXPECT_FALSE(Showing(&ButtonIn(Named("SettingsScreen"), "Mail")->object()));
  Click(ButtonIn(Named("SettingsScreen"), "ResetTutorials"), 60);
  for (const char* key : kTutorialStepKeys) EXPECT_EQ(Prefs::GetInt(key, -1), 0) << key;
  EXPECT_FALSE(Startup::s_tutorialDone());
  EXPECT_TRUE(gs->object().activeInHierarchy());
  EXPECT_EQ(gs->m_phase, currentPhase::backgrounds);
}

// Terms and Privacy open the agreement page at their sections; with no agreement page hooked
// up they show the built-in legal text of the language.
TEST_F(Settings, LegalButtonsOpenTheAgreementPageOrTheBuiltInText) {
  Load();
  Click(ButtonIn(Named("HomeScreen"), "Settings"), 30);
  auto* settings = Named("SettingsScreen");
  auto* popup = Named("LegalTextPopup");
  Click(ButtonIn(settings, "Privacy"), 10);
  auto* manager = OrlixPopupAgreementManager::_instance;
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(OrlixPopupAgreementManager::_webView);
  EXPECT_NE(OrlixPopupAgreementManager::_webView->url().find("English.html"), std::string::npos);
  EXPECT_FALSE(Showing(popup));
  OrlixPopupAgreementManager::_webView->Hide(false, webview::Edge::Bottom, 0);
  Frames(30);

  ::Settings().showTerms = nullptr;
  ::Settings().showPrivacy = nullptr;
  Click(ButtonIn(settings, "Privacy"));
  ASSERT_TRUE(Showing(popup));
  const std::string text =
      popup->transform().Find("Card/Text/Viewport/Content/Body")
          ? popup->transform().Find("Card/Text/Viewport/Content/Body")->object().GetComponent<ui::Text>()->text
          : std::string();
  EXPECT_NE(text.find("storystage keeps your stories"), std::string::npos) << text;
  EXPECT_EQ(text.find('<'), std::string::npos);
  EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
  Click(ButtonIn(popup, "OK"));
  EXPECT_FALSE(Showing(popup));

  int terms = 0;
  ::Settings().showTerms = [&] { ++terms; };
  Click(ButtonIn(settings, "Terms"));
  EXPECT_EQ(terms, 1);
  EXPECT_FALSE(Showing(popup));
  ::Settings() = {};
}

// The language tile shows only with a language chooser; the row stays centred either way and
// the tile names the current language in capitals.
TEST_F(Settings, LanguageTileShowsOnlyWithAChooser) {
  Load();
  // The app gives the page its language popup; without one the tile is hidden.
  ASSERT_TRUE(::Settings().showLanguages);
  ::Settings().showLanguages = nullptr;
  ::Settings().hideLanguages = nullptr;
  ::Settings().languageTitle = nullptr;
  Click(ButtonIn(Named("HomeScreen"), "Settings"), 30);
  auto* settings = Named("SettingsScreen");
  auto* language = ButtonIn(settings, "Language");
  EXPECT_FALSE(Showing(&language->object()));
  const float mid = Centre(settings).x;
  EXPECT_NEAR((Centre(&ButtonIn(settings, "Sound")->object()).x + Centre(&ButtonIn(settings, "Help")->object()).x) / 2,
              mid, 1.0f);

  int opened = 0;
  ::Settings().showLanguages = [&] { ++opened; };
  ::Settings().languageTitle = [] { return std::string("Espa\xc3\xb1ol"); };
  Click(ButtonIn(settings, "Home"), 40);
  Click(ButtonIn(Named("HomeScreen"), "Settings"), 30);
  ASSERT_TRUE(Showing(&language->object()));
  EXPECT_NEAR(Centre(&ButtonIn(settings, "Help")->object()).x, mid, 1.0f);
  EXPECT_EQ(language->transform().Find("CurrentLanguage")->object().GetComponent<ui::Text>()->text, "ESPA\xc3\xb1OL");
  Click(language);
  EXPECT_EQ(opened, 1);
  // A chooser's entry sets the language by its place in the list.
  settings->GetComponent<UI_Settings>()->SetLanguage(2);
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), LanguageId::French);
  settings->GetComponent<UI_Settings>()->SetLanguage(99);
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), LanguageId::French);
  ::Settings() = {};
}

// A link leaving the app waits behind the age gate; once a grown-up passed, it opens with
// xdg-open. A mail link with no mail program shows the address instead.
TEST_F(Settings, LinksLeaveTheAppOnlyPastTheAgeGate) {
  Config::SetContactSettings("https://example.org/storystage", "hello@example.org");
  std::vector<std::vector<std::string>> started;
  std::optional<std::string> handler = std::string("firefox.desktop");
  device::LinkOpener::SetRunner({[&](const std::vector<std::string>& argv) {
                                   started.push_back(argv);
                                   return true;
                                 },
                                 [&](const std::vector<std::string>&) { return handler; }});
  Load();
  Click(ButtonIn(Named("HomeScreen"), "Settings"), 30);
  auto* settings = Named("SettingsScreen");
  Click(ButtonIn(settings, "Rate"));
  EXPECT_TRUE(Showing(&gate->object()));
  EXPECT_TRUE(started.empty());
  TurnTo(gate->yearSelector.get(), 30);
  Click(ButtonIn(&gate->object(), "Confirm"));
  Click(ButtonIn(gate->successScreen.get(), "OK"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.org/storystage"}));

  handler = std::string();
  Click(ButtonIn(settings, "Mail"));
  EXPECT_EQ(started.size(), 1u);
  auto* popup = Named("MailAddressPopup");
  ASSERT_TRUE(Showing(popup));
  EXPECT_EQ(popup->transform().Find("Card/Address")->object().GetComponent<ui::Text>()->text, "hello@example.org");
  Config::SetContactSettings("", "");
}

// A link inside the agreement page that leaves the app waits behind the age gate too; the
// page steps aside while the gate asks.
TEST_F(Settings, AgreementPageLinksGoThroughTheAgeGate) {
  std::vector<std::vector<std::string>> started;
  device::LinkOpener::SetRunner(
      {[&](const std::vector<std::string>& argv) {
         started.push_back(argv);
         return true;
       },
       [](const std::vector<std::string>&) { return std::optional<std::string>("x.desktop"); }});
  Load();
  Click(ButtonIn(Named("HomeScreen"), "Settings"), 30);
  Click(ButtonIn(Named("SettingsScreen"), "Terms"), 30);
  ASSERT_TRUE(OrlixPopupAgreementManager::_webView);
  ASSERT_TRUE(OrlixPopupAgreementManager::_webView->onExternalLink);
  OrlixPopupAgreementManager::_webView->onExternalLink("https://example.org/more");
  Frames(30);
  EXPECT_TRUE(Showing(&gate->object()));
  EXPECT_FALSE(OrlixPopupAgreementManager::_webView->visible());
  EXPECT_TRUE(started.empty());
  TurnTo(gate->yearSelector.get(), 30);
  Click(ButtonIn(&gate->object(), "Confirm"));
  Click(ButtonIn(gate->successScreen.get(), "OK"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0][1], "https://example.org/more");
}

}  // namespace settingstest
