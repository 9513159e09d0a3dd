// The links that leave the app, the microphone notice's button and the settings page's eyes,
// each on a small stage of its own.
#include <gtest/gtest.h>

#include "device/LinkOpener.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisedAsset.h"
#include "menu_ui/settings/UI_Settings.h"
#include "startup/config/Config.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"

namespace linktest {
using namespace engine;
using device::LinkOpener;

// Records what would have run; `handler` is what xdg-mime answers (none: it failed).
struct FakeRunner {
  std::vector<std::vector<std::string>> started;
  std::optional<std::string> handler = std::string("firefox.desktop\n");
  void Install() {
    LinkOpener::SetRunner({[this](const std::vector<std::string>& argv) {
                             started.push_back(argv);
                             return true;
                           },
                           [this](const std::vector<std::string>&) { return handler; }});
  }
};

class Links : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    Prefs::SetFile(dir.path / "prefs.json");
    runner.Install();
  }
  void TearDown() override {
    LinkOpener::SetRunner({});
    sstest::EngineTest::TearDown();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(1.0 / 30);
  }
  sstest::TempDir dir{"ss_links"};
  FakeRunner runner;
};

TEST(LinkOpenerRules, OnlyHttpsAndMailtoPass) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org", true},
      {"https://example.org/a?b=c#d", true},
      {"https://example.org:8443/x", true},
      {"mailto:hello@example.org?subject=Hi%20there", true},
      {"http://example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://-rf/", false},
      {"https://exa mple.org", false},
      {"https://example.org/\n--help", false},
      {"https://user@example.org", false},
      {"https://exämple.org", false},
      {"--help", false},
      {"", false},
  };
  for (auto [url, ok] : cases) EXPECT_EQ(LinkOpener::IsAllowed(url), ok) << url;
  EXPECT_EQ(LinkOpener::PercentEncode("Hello from storystage & co/1"), "Hello%20from%20storystage%20%26%20co%2F1");
  EXPECT_EQ(LinkOpener::PercentEncode("a.b-c_d~e@f", "@"), "a.b-c_d~e@f");
  EXPECT_EQ(LinkOpener::PercentEncode("é"), "%C3%A9");
}

// An allowed link goes to xdg-open as one argument, never through a shell; without a
// program for the scheme nothing starts.
TEST_F(Links, OpenerStartsXdgOpenOnlyWithAHandler) {
  EXPECT_EQ(LinkOpener::Open("https://example.org/a b"), LinkOpener::Result::refused);
  EXPECT_TRUE(runner.started.empty());
  EXPECT_EQ(LinkOpener::Open("https://example.org/page;rm -rf"), LinkOpener::Result::refused);
  EXPECT_EQ(LinkOpener::Open("https://example.org/page?x=$(id)"), LinkOpener::Result::opened);
  ASSERT_EQ(runner.started.size(), 1u);
  EXPECT_EQ(runner.started[0], (std::vector<std::string>{"xdg-open", "https://example.org/page?x=$(id)"}));
  runner.handler = std::string("\n");
  EXPECT_EQ(LinkOpener::Open("mailto:a@b.org"), LinkOpener::Result::noHandler);
  runner.handler.reset();
  EXPECT_EQ(LinkOpener::Open("mailto:a@b.org"), LinkOpener::Result::noHandler);
  EXPECT_EQ(runner.started.size(), 1u);
}

// The mail link: recipient, subject and body percent-encoded; with no mail program the
// address is shown instead.
TEST_F(Links, MailLinkIsEncodedAndFallsBackToShowingTheAddress) {
  auto* link = Engine::Get().CreateObject("Mail")->AddComponent<UI_WebLink>();
  link->mailToReciever = "hello@example.org";
  link->mailToSubject = std::make_shared<LocalisedAsset>("subject");
  link->mailToSubject->m_data.m_info.push_back(LocalisedInfo{"", LanguageId::English, "Hello from storystage"});
  link->mailToBody = "Hi & bye";
  std::string shown;
  link->m_showAddress = [&](const std::string& a) { shown = a; };
  EXPECT_EQ(link->MailToAddress(), "mailto:hello@example.org?subject=Hello%20from%20storystage&body=Hi%20%26%20bye");
  link->openMailToLink();
  ASSERT_EQ(runner.started.size(), 1u);
  EXPECT_EQ(runner.started[0][1], link->MailToAddress());
  EXPECT_TRUE(shown.empty());
  runner.handler = std::string();
  link->openMailToLink();
  EXPECT_EQ(shown, "hello@example.org");
  EXPECT_EQ(runner.started.size(), 1u);
}

// Rate opens the app's https page from Config; unset, nothing opens.
TEST_F(Links, RateOpensTheConfiguredPageOnly) {
  auto* config = Engine::Get().CreateObject("Config")->AddComponent<Config>();
  auto* link = Engine::Get().CreateObject("Rate")->AddComponent<UI_WebLink>();
  link->OpenRateLink();
  EXPECT_TRUE(runner.started.empty());
  config->m_appPageUrl = "https://example.org/storystage";
  link->OpenRateLink();
  ASSERT_EQ(runner.started.size(), 1u);
  EXPECT_EQ(runner.started[0][1], "https://example.org/storystage");

  // Deployment settings keep only an https page and a plain address.
  EXPECT_FALSE(Config::SetContactSettings("http://example.org", "a b@c"));
  EXPECT_EQ(config->m_appPageUrl, "");
  EXPECT_EQ(config->m_contactMail, "");
  EXPECT_TRUE(Config::SetContactSettings("https://example.org/p", "hello@example.org"));
  EXPECT_EQ(config->m_contactMail, "hello@example.org");
  Config::SetContactSettings("", "");
}

// The timed link opens once after m_timeToStore, however often it is fired, and not at all
// when its screen closes first.
TEST_F(Links, TimedLinkRunsOnceAndStopsWithItsScreen) {
  auto* config = Engine::Get().CreateObject("Config")->AddComponent<Config>();
  config->m_timeToStore = 1;
  SceneObject* screen = Engine::Get().CreateObject("StoreScreen");
  auto* link = screen->AddComponent<UI_WebLink>();
  link->url = "https://example.org/store";
  link->FireAutoLink();
  link->FireAutoLink();
  Frames(20);
  EXPECT_TRUE(runner.started.empty());
  Frames(15);
  EXPECT_EQ(runner.started.size(), 1u);
  Frames(60);
  EXPECT_EQ(runner.started.size(), 1u);

  link->FireAutoLink();
  Frames(10);
  screen->SetActive(false);
  Frames(60);
  EXPECT_EQ(runner.started.size(), 1u);
}

// However often the notice opens, one press asks for the microphone once.
TEST_F(Links, MicNoticeButtonIsWiredOnce) {
  SceneObject* notice = Engine::Get().CreateObject("Notice");
  auto* b = ui::Build::Button(ui::Build::Canvas("C"), "OK", "", {0, 0}, {100, 100});
  auto* mic = notice->AddComponent<UI_MicPermissions>();
  mic->m_button = b;
  for (int i = 0; i < 3; ++i) {
    notice->SetActive(false);
    notice->SetActive(true);
  }
  const int before = UI_MicPermissions::RequestsMade();
  b->Press();
  EXPECT_EQ(UI_MicPermissions::RequestsMade(), before + 1);
}

// A blink shows the closed eyes for 5 frames with the lid sound, then open eyes for 70 with
// a squeak; looking elsewhere squeaks, looking the same way again does not.
TEST_F(Links, EyesBlinkForFiveFramesThenLookForSeventy) {
  std::vector<int> draws = {0, 2, 2, 3, 1};
  size_t next = 0;
  std::vector<float> pitches;
  SettingsPage_Eyeballs::SetRandom(
      [&](int lo, int hi) { return std::clamp(draws[std::min(next++, draws.size() - 1)], lo, hi); },
      [&](float lo, float hi) {
        pitches.push_back(lo);
        return (lo + hi) / 2;
      });
  SceneObject* o = Engine::Get().CreateObject("Eyes");
  auto* eyes = o->AddComponent<SettingsPage_Eyeballs>();
  for (int i = 0; i < 5; ++i) eyes->EyeballList.push_back(std::make_shared<Sprite>());
  auto clip = AudioClip::FromSamples("c", std::vector<float>(2205, 0.1f), 1, 22050);
  eyes->m_eyeLids = Engine::Get().CreateObject("Lids", o)->AddComponent<AudioSource>();
  eyes->m_eyeSqueak = Engine::Get().CreateObject("Squeak", o)->AddComponent<AudioSource>();
  eyes->m_eyeLids->setClip(clip);
  eyes->m_eyeSqueak->setClip(clip);
  // The frame each sprite first shows.
  std::vector<std::pair<int, int>> shownAt;
  int last = -1;
  for (int f = 0; f < 240; ++f) {
    Frames(1);
    if (eyes->shown() != last) {
      last = eyes->shown();
      shownAt.emplace_back(f, last);
    }
  }
  ASSERT_GE(shownAt.size(), 3u);
  EXPECT_EQ(shownAt[0].second, 0);  // the first draw: a blink
  EXPECT_EQ(shownAt[1].second, 2);
  EXPECT_EQ(shownAt[1].first - shownAt[0].first, 5);
  EXPECT_EQ(shownAt[2].second, 3);  // 2 again changes nothing; 70 frames later 3
  EXPECT_EQ(shownAt[2].first - shownAt[1].first, 140);
  // Lids at the blink (0.9-1.1), a squeak (0.6-0.9) at each change to open eyes.
  EXPECT_EQ(pitches, (std::vector<float>{0.9f, 0.6f, 0.6f}));
  // Hidden and shown again (the settings page closed and reopened), they go on looking.
  o->SetActive(false);
  Frames(5);
  o->SetActive(true);
  Frames(75);
  EXPECT_EQ(eyes->shown(), 1);
  SettingsPage_Eyeballs::SetRandom({}, {});
}

}  // namespace linktest
