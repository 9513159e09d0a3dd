/*
 * Drives the start-up component frame by frame and checks what it leaves behind. Hooks replace
 * sound, music, video and popup calls with counters, while preferences and data files survive an
 * engine reset, which is how a test plays a second launch. Boot builds the scene objects, Frames
 * lets Start and its delayed steps run, and the assertions read counters, preferences and files.
 * Derived fixtures add a local web server for legal pages and a separate assets directory for
 * voice files.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/net/WebRequest.h"
#include "localisation/LocalisationManager.h"
#include "startup/Startup.h"
#include "startup/config/StartupQuality.h"
#include "tests/net/AppFixture.h"
#include "tests/net/TestServer.h"
#include "tests/support/EngineReset.h"

namespace {

using L = LanguageId;

struct Calls {
  int soundSet = 0, soundOn = 0, music = 0, video = 0, popupShown = 0, tutorialsReset = 0, storiesCleaned = 0;
  engine::SceneObject* popupArg = nullptr;
  std::string termsPath, privacyPath;
};

class StartupTest : public sstest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    StartupHooks& h = Startup::Hooks();
    h = StartupHooks{};
    h.getSoundState = [] { return false; };
    h.setSoundState = [this](bool) { ++calls.soundSet; };
    h.turnSoundOn = [this] { ++calls.soundOn; };
    h.startMusic = [this] { ++calls.music; };
    h.playIntroVideo = [this] { ++calls.video; };
    h.showPopup = [this](engine::SceneObject* p) {
      ++calls.popupShown;
      calls.popupArg = p;
    };
    h.initialiseTutorialFlags = [this] { ++calls.tutorialsReset; };
    h.removeIncompleteStories = [this] { ++calls.storiesCleaned; };
    StartupQuality::SetMemoryProbe([] { return 4096; });
  }
  void TearDown() override {
    // The hooks capture this fixture, so they have to be dropped before it is destroyed.
    Startup::Hooks() = StartupHooks{};
    StartupQuality::SetMemoryProbe({});
    AppFixture::TearDown();
  }
  // The main scene's start-up objects; Start runs on the first frame.
  Startup* Boot(bool withStore = true) {
    auto& e = engine::Engine::Get();
    if (withStore) store = e.CreateObject("Localisation")->AddComponent<LocalisationManager>();
    popup = e.CreateObject("TermsPopup");
    auto* s = e.CreateObject("Startup")->AddComponent<Startup>();
    s->termsAndConditionsPopup = popup;
    s->webpage.setTermsPath = [this](const std::string& p) { calls.termsPath = p; };
    s->webpage.setPrivacyPath = [this](const std::string& p) { calls.privacyPath = p; };
    s->languageList = languageList;
    return s;
  }
  // Plays a quit and relaunch: counters go back to zero but preferences and data files stay. The
  // store and popup members hold the old pointers until Boot assigns them again.
  void Restart() {
    sstest::ResetEngine();
    calls = Calls{};
  }
  std::string RegionText(const char* region) {
    return Read(std::filesystem::path(SS_SOURCE_DIR) / "assets/texts" / (std::string(region) + ".txt"));
  }

  Calls calls;
  LocalisationManager* store = nullptr;
  engine::SceneObject* popup = nullptr;
  std::shared_ptr<TermsLanguageList> languageList;
};

// Two preferences act separately: first_use_new stops a second tutorial reset, while the terms
// popup returns until GDPRKey holds completeKey. The three starts are a new user, a return without
// consent and a return with it.
TEST_F(StartupTest, FirstRunShowsTheTermsAndResetsTutorialsAReturningUserDoesNot) {
  Boot();
  Frames(120);
  EXPECT_EQ(calls.popupShown, 1);
  EXPECT_EQ(calls.popupArg, popup);
  EXPECT_EQ(calls.tutorialsReset, 1);
  EXPECT_EQ(calls.soundSet, 1);
  EXPECT_EQ(calls.soundOn, 1);
  EXPECT_EQ(calls.music, 1);
  EXPECT_EQ(calls.video, 1);
  EXPECT_EQ(calls.storiesCleaned, 1);
  EXPECT_EQ(engine::Prefs::GetString("first_use_new"), "done");
  EXPECT_TRUE(Startup::s_firstUse());
  EXPECT_EQ(calls.termsPath, Data("t&c.html").string());
  EXPECT_EQ(calls.privacyPath, Data("privacy.html").string());

  // Quit before the terms were accepted: they come back, the tutorials are not reset again.
  Restart();
  Boot();
  Frames(120);
  EXPECT_EQ(calls.popupShown, 1);
  EXPECT_EQ(calls.tutorialsReset, 0);
  EXPECT_EQ(calls.soundOn, 1);  // every start ends with sound on and music playing
  EXPECT_EQ(calls.music, 1);

  // Accepted: the next start hides the popup.
  engine::Prefs::SetString(Startup::GDPRKey, Startup::completeKey);
  Restart();
  Boot();
  // The popup object starts active, so finding it inactive later shows that start-up hid it.
  ASSERT_TRUE(popup->activeSelf());
  Frames(120);
  EXPECT_EQ(calls.popupShown, 0);
  EXPECT_EQ(calls.tutorialsReset, 0);
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_EQ(calls.soundOn, 1);
  EXPECT_EQ(calls.music, 1);
}

TEST_F(StartupTest, TheFirstRunCheckWaitsHalfASecondAfterTheOtherSteps) {
  Boot();
  // 30 frames fall inside the wait; with 90 more, 120 in total, the check has run. That is why
  // other tests here run 120 frames.
  Frames(30);
  EXPECT_EQ(calls.popupShown, 0);
  Frames(90);
  EXPECT_EQ(calls.popupShown, 1);
}

TEST_F(StartupTest, MissingPartsAreSkippedNotFaked) {
  Startup::Hooks() = StartupHooks{};
  Boot(false);
  Frames(120);
  EXPECT_TRUE(Startup::s_firstUse());  // the check itself still runs
  EXPECT_TRUE(popup->activeSelf());
}

TEST_F(StartupTest, QualityFollowsSystemMemory) {
  // The limit lies between 999 and 1000 MB: 999 counts as low, 1000 does not.
  struct {
    int mb;
    bool low;
  } cases[] = {{999, true}, {512, true}, {1000, false}, {8192, false}};
  std::vector<int> levels;
  StartupQuality::SetQualityLevelListener([&](int l) { levels.push_back(l); });
  for (auto& c : cases) {
    StartupQuality::SetMemoryProbe([&] { return c.mb; });
    StartupQuality::DoQuality();
    EXPECT_EQ(StartupQuality::m_lowQuality, c.low) << c.mb;
  }
  // The two entries come from the 1000 and 8192 rows; the low rows do not reach the listener.
  EXPECT_EQ(levels, (std::vector<int>{1, 1}));  // low memory leaves the level alone
  EXPECT_EQ(StartupQuality::QualityLevel(), 1);
  StartupQuality::SetQualityLevelListener({});
  // The real reading agrees with the kernel's own account.
  std::ifstream in("/proc/meminfo");
  // The first line of meminfo gives the total in kB, so 2048000 becomes 2000 MB. The last probe,
  // answering 8192, is still installed, so SystemMemoryMB has to read the system itself.
  std::string key;
  long long kb = 0;
  in >> key >> kb;
  ASSERT_EQ(key, "MemTotal:");
  EXPECT_NEAR(StartupQuality::SystemMemoryMB(), kb / 1024, 2);
}

TEST_F(StartupTest, OfflineTheRegionTextFillsBothPages) {
  engine::Prefs::SetString("language_Set", "Arabic");
  Boot();
  Frames(1);
  std::string middleEast = RegionText("middle_east");
  ASSERT_FALSE(middleEast.empty());
  EXPECT_EQ(Read(Data("t&c.html")), middleEast);
  EXPECT_EQ(Read(Data("privacy.html")), middleEast);

  // No frame runs between the change and the reads, so offline the pages must be rewritten inside
  // SetLanguage itself.
  store->SetLanguage(L::Portuguese);
  EXPECT_EQ(Read(Data("t&c.html")), RegionText("uk"));
  EXPECT_EQ(Read(Data("privacy.html")), RegionText("uk"));
  store->SetLanguage(L::Dutch);
  EXPECT_EQ(Read(Data("privacy.html")), RegionText("netherlands"));
}

// Portuguese and Unknown have no region of their own and fall back to uk. The file check catches a
// region name that has no text behind it.
TEST_F(StartupTest, RegionTable) {
  struct {
    L lang;
    const char* region;
  } rows[] = {{L::Arabic, "middle_east"}, {L::Danish, "denmark"}, {L::Dutch, "netherlands"}, {L::French, "france"},
              {L::German, "germany"},     {L::Italian, "italy"},  {L::Polish, "poland"},     {L::Russian, "russia"},
              {L::Spanish, "spain"},      {L::Swedish, "sweden"}, {L::Turkish, "turkey"},    {L::English, "uk"},
              {L::Portuguese, "uk"},      {L::Unknown, "uk"}};
  for (auto& r : rows) {
    EXPECT_STREQ(Startup::RegionFor(r.lang), r.region);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(SS_SOURCE_DIR) / "assets/texts" /
                                        (std::string(r.region) + ".txt")))
        << r.region;
  }
}

// Gives Startup a list of English and French links that point at a local server, so a test can
// answer a download, fail it or hold it open.
class LegalDownloadTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    languageList = std::make_shared<TermsLanguageList>();
    for (auto [lang, code] : {std::pair{L::English, "en"}, std::pair{L::French, "fr"}}) {
      auto o = std::make_shared<TermsPrivacyLinkObject>();
      o->language = lang;
      o->termsAndConditionsUrl = server.url(std::string("/") + code + "/terms.html");
      o->privacyPolicyUrl = server.url(std::string("/") + code + "/privacy.html");
      languageList->list.push_back(o);
    }
    engine::Prefs::SetString("language_Set", "English");
  }
  sstest::TestServer server;
};

// English succeeds first, so that both files have known content. French then fails in two ways,
// with a server error that carries a body and with a truncated body, and neither may overwrite
// what is stored.
TEST_F(LegalDownloadTest, OnlineThePagesOfTheLanguageAreStoredAndFailuresKeepThem) {
  server.Set("/en/terms.html", sstest::Answer(200, "<p>terms en</p>", "text/html"));
  server.Set("/en/privacy.html", sstest::Answer(200, "<p>privacy en</p>", "text/html"));
  server.Set("/fr/terms.html", sstest::Answer(500, "<p>oops</p>", "text/html"));
  server.Set("/fr/privacy.html", sstest::Truncated("<p>confidentialité</p>", 5, "text/html"));
  Online();
  Boot();
  ASSERT_TRUE(FramesUntil([&] {
    return Read(Data("t&c.html")) == "<p>terms en</p>" && Read(Data("privacy.html")) == "<p>privacy en</p>";
  }));
  store->SetLanguage(L::French);
  // The files are expected not to change, so the wait is on the server's hit counts; the extra
  // frames let the replies be handled.
  ASSERT_TRUE(FramesUntil([&] { return server.hits("/fr/terms.html") == 1 && server.hits("/fr/privacy.html") == 1; }));
  Frames(10);
  EXPECT_EQ(Read(Data("t&c.html")), "<p>terms en</p>");
  EXPECT_EQ(Read(Data("privacy.html")), "<p>privacy en</p>");
}

TEST_F(LegalDownloadTest, ALanguageChangeCancelsTheRunningPairAndStartsANewOne) {
  server.Set("/en/terms.html", sstest::Hang());
  server.Set("/en/privacy.html", sstest::Hang());
  server.Set("/fr/terms.html", sstest::Answer(200, "<p>conditions</p>", "text/html"));
  server.Set("/fr/privacy.html", sstest::Answer(200, "<p>confidentialité</p>", "text/html"));
  Online();
  Startup* s = Boot();
  ASSERT_TRUE(FramesUntil([&] { return server.hits("/en/terms.html") == 1 && server.hits("/en/privacy.html") == 1; }));
  // Holding the requests allows their error to be read after Startup has moved on to the French
  // pair. That error is checked with no frame in between, so the cancel happens within
  // SetLanguage.
  auto oldTerms = s->termsRequest();
  auto oldPrivacy = s->privacyRequest();
  ASSERT_TRUE(oldTerms && oldPrivacy);
  EXPECT_FALSE(oldTerms->isDone());
  store->SetLanguage(L::French);
  EXPECT_EQ(oldTerms->error(), "released");
  EXPECT_EQ(oldPrivacy->error(), "released");
  ASSERT_TRUE(FramesUntil([&] {
    return Read(Data("t&c.html")) == "<p>conditions</p>" && Read(Data("privacy.html")) == "<p>confidentialité</p>";
  }));
  EXPECT_EQ(server.hits("/fr/terms.html"), 1);
  EXPECT_EQ(server.hits("/en/terms.html"), 1);
}

TEST_F(LegalDownloadTest, NoListOrNoLinksForTheLanguageEndsQuietly) {
  Online();
  // French was added last. Online and without a link for the language, not even the offline region
  // text is written.
  languageList->list.pop_back();  // no French links
  Boot();
  store->SetLanguage(L::French);
  Frames(3);
  EXPECT_FALSE(std::filesystem::exists(Data("t&c.html")));
  languageList.reset();
}

// Points the assets directory at a temporary one with two small sound files, whose different
// lengths let a test tell which bytes were copied.
class VoiceCopyTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    assets = root / "assets";
    std::filesystem::create_directories(assets);
    engine::Paths::SetAssetsDir(assets);
    Write("Intro_01.wav", Wav(100));
    Write("Outro_01.wav", Wav(200));
  }
  // Builds a complete mono 16-bit PCM file at 22050 Hz. Wav(100) has 200 data bytes, a RIFF size
  // field of 36 + 200 = 236 and 244 bytes in total. Header pieces with zero bytes need the
  // explicit length, since a plain literal would end at the first zero.
  static std::string Wav(int samples) {
    std::string d(static_cast<size_t>(samples) * 2, '\x01');
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    return "RIFF" + u32(36 + static_cast<uint32_t>(d.size())) + "WAVEfmt " + u32(16) +
           std::string("\x01\x00\x01\x00", 4) + u32(22050) + u32(44100) + std::string("\x02\x00\x10\x00", 4) + "data" +
           u32(static_cast<uint32_t>(d.size())) + d;
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(assets / name, std::ios::binary) << bytes;
  }
  // One complete launch for a given Android version. The reset at the end makes the next call a
  // new start, while copied files and other hooks stay.
  void RunWith(AndroidVersionClass v) {
    Startup::Hooks().androidVersion = [v] { return v; };
    Boot(false);
    Frames(150);
    sstest::ResetEngine();
  }
  std::filesystem::path assets;
};

TEST_F(VoiceCopyTest, OnlyPre5CopiesAndOnlyOnce) {
  for (auto v : {AndroidVersionClass::notandroid, AndroidVersionClass::post_5, AndroidVersionClass::pre_4}) {
    RunWith(v);
    EXPECT_FALSE(std::filesystem::exists(Data("Intro_01.wav")));
    EXPECT_FALSE(std::filesystem::exists(Data("Outro_01.wav")));
  }
  RunWith(AndroidVersionClass::pre_5);
  EXPECT_EQ(Read(Data("Intro_01.wav")), Wav(100));
  EXPECT_EQ(Read(Data("Outro_01.wav")), Wav(200));
  Write("Intro_01.wav", Wav(300));
  RunWith(AndroidVersionClass::pre_5);
  EXPECT_EQ(Read(Data("Intro_01.wav")), Wav(100)) << "a present copy is not replaced";
}

TEST_F(VoiceCopyTest, AFailedOrBogusSourceWritesNothingAndTheNextStartRetries) {
  // One source is missing and the other is not a WAV. Leaving no target behind matters because a
  // present copy is not replaced, so a bad one would block the retry.
  std::filesystem::remove(assets / "Intro_01.wav");
  Write("Outro_01.wav", "<html>not a wav</html>");
  RunWith(AndroidVersionClass::pre_5);
  EXPECT_FALSE(std::filesystem::exists(Data("Intro_01.wav")));
  EXPECT_FALSE(std::filesystem::exists(Data("Outro_01.wav")));
  Write("Intro_01.wav", Wav(10));
  Write("Outro_01.wav", Wav(20));
  std::string written;
  // This hook takes over the saving, so the recorded names show that both files pass through it in
  // order. It still writes, which lets the final read succeed.
  Startup::Hooks().saveWav = [&](const std::string& bytes, const std::filesystem::path& target) {
    written += target.filename().string() + ";";
    return engine::Paths::WriteFileAtomic(target, bytes.data(), bytes.size());
  };
  RunWith(AndroidVersionClass::pre_5);
  EXPECT_EQ(written, "Intro_01.wav;Outro_01.wav;");
  EXPECT_EQ(Read(Data("Outro_01.wav")), Wav(20));
}

TEST_F(StartupTest, FlagsReadAndWriteThePreferenceStore) {
  EXPECT_FALSE(Startup::s_tutorialDone());
  // Passing false stores nothing and, further down, does not clear a flag that is already set.
  Startup::setTutState(false);
  EXPECT_FALSE(engine::Prefs::HasKey("tutorial_completed"));
  Startup::setTutState(true);
  EXPECT_TRUE(Startup::s_tutorialDone());
  Startup::setTutState(false);
  EXPECT_TRUE(Startup::s_tutorialDone());
  // Resetting makes the flag read false but keeps the key, whereas ClearStatic removes it.
  Startup::ResetCompleteFlowKey();
  EXPECT_FALSE(Startup::s_tutorialDone());
  EXPECT_TRUE(engine::Prefs::HasKey("tutorial_completed"));
  Startup::setAgeGateState(false);
  EXPECT_FALSE(Startup::s_ageGatePassed());
  Startup::setAgeGateState(true);
  EXPECT_TRUE(Startup::s_ageGatePassed());
  engine::Prefs::SetString("first_use_new", "Done");  // only exactly "done" counts
  EXPECT_FALSE(Startup::s_firstUse());
  Startup::ClearStatic();
  EXPECT_FALSE(Startup::s_ageGatePassed());
  EXPECT_FALSE(engine::Prefs::HasKey("tutorial_completed"));
}

}  // namespace
