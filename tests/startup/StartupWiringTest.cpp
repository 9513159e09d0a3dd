// Start-up connected to the real music control, Android check and WAV writer.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/audio/AudioDecode.h"
#include "menu_ui/audio/UI_Audio.h"
#include "startup/Startup.h"
#include "startup/StartupWiring.h"
#include "tests/net/AppFixture.h"

namespace {

// Checks the hook table that InstallStartupHooks fills, both by calling hooks directly and by
// letting a Startup component run on them. SetUp installs the hooks once the base fixture is up,
// and a test may then swap a single one. The table is reached through Startup::Hooks() and
// outlives a test, so TearDown puts an empty one back before the fixture goes down.
class StartupWiringTest : public sstest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    InstallStartupHooks();
  }
  void TearDown() override {
    Startup::Hooks() = StartupHooks{};
    AppFixture::TearDown();
  }
};

TEST_F(StartupWiringTest, ThisDesktopIsNotAndroid) {
  EXPECT_EQ(Startup::Hooks().androidVersion(), AndroidVersionClass::notandroid);
}

TEST_F(StartupWiringTest, SoundStateGoesThroughTheMusicControl) {
  engine::Engine::Get().CreateObject("Audio")->AddComponent<UI_Audio>();
  EXPECT_FALSE(Startup::Hooks().getSoundState());  // missing key reads as off
  Startup::Hooks().turnSoundOn();
  EXPECT_EQ(engine::Prefs::GetInt("Audio"), 1);
  EXPECT_TRUE(Startup::Hooks().getSoundState());
  Startup::Hooks().setSoundState(false);
  EXPECT_EQ(engine::Prefs::GetInt("Audio"), 0);
}

TEST_F(StartupWiringTest, OnOldAndroidTheBuiltInVoiceOversAreRewrittenByTheWavWriter) {
  engine::Paths::SetAssetsDir(std::filesystem::path(SS_SOURCE_DIR) / "assets");
  // Just the version check is replaced. saveWav stays as installed, so the files read below come
  // from the real writer.
  Startup::Hooks().androidVersion = [] { return AndroidVersionClass::pre_5; };
  engine::Engine::Get().CreateObject("Startup")->AddComponent<Startup>();
  Frames(150);
  for (const char* name : {"Intro_01.wav", "Outro_01.wav"}) {
    SCOPED_TRACE(name);
    std::string bytes = Read(Data(name));
    // A plain PCM WAV header takes 44 bytes, so a longer file also holds sample data.
    ASSERT_GT(bytes.size(), 44u);
    auto clip = engine::DecodeWav(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(clip);
    // A second reader agrees that it is 16-bit PCM.
    if (std::system("command -v soxi >/dev/null 2>&1") == 0) {
      std::string cmd = "soxi -b '" + Data(name).string() + "' 2>/dev/null";
      FILE* p = popen(cmd.c_str(), "r");
      char buf[16] = {};
      ASSERT_NE(p, nullptr);
      ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
      pclose(p);
      // fgets keeps the line end, hence the newline in the expected text.
      EXPECT_EQ(std::string(buf), "16\n");
    }
  }
}

TEST_F(StartupWiringTest, TheWavWriterRefusesWhatIsNotAWav) {
  // A refusal must also leave nothing at the target path.
  EXPECT_FALSE(Startup::Hooks().saveWav("<html>error</html>", Data("Intro_01.wav")));
  EXPECT_FALSE(std::filesystem::exists(Data("Intro_01.wav")));
}

}  // namespace
