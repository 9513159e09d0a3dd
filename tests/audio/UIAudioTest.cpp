/*
 * Tests the interface sound component with the engine's shared mixer and a preference file in a
 * temporary folder. The sound setting takes two paths that must agree: it is stored under "Audio",
 * and it moves the exposed "Volume" of the interface group between -100 dB for 0 and 0 dB for 1.
 * Interface sounds and the music are both routed to that group. The remaining tests cover the
 * sharing of sources between equal clips and the control of the music source.
 */
#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "menu_ui/audio/UI_Audio.h"
#include "tests/support/EngineReset.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

class AudioUI : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the preferences at the temporary folder, so a setting stored elsewhere cannot decide
    // the first toggle.
    Prefs::SetFile(dir / "prefs.json");
    sstest::ResetEngine();
    Mixer::Get().Reset();
    Audio::Init(Audio::Output::Null);
    ui = UI_Audio::InterfaceGroup();
    // A second request must return the same group, or sources and the exposed volume could end up
    // on different ones.
    ASSERT_EQ(UI_Audio::InterfaceGroup(), ui);
    SceneObject* o = Engine::Get().CreateObject("UI_Audio");
    audio = o->AddComponent<UI_Audio>();
    audio->m_mixer = ui;
    SceneObject* m = Engine::Get().CreateObject("Music");
    music = m->AddComponent<AudioSource>();
    music->setClip(AudioClip::Create("theme", 44100, 2, 44100));
    music->setLoop(true);
    music->setOutputAudioMixerGroup(ui);
    audio->m_music = music;
  }
  void TearDown() override {
    sstest::ResetEngine();
    Audio::Shutdown();
    // The source of the ducked volume is static and outlives the component, so it is cleared for
    // the next test.
    UI_Audio::SetDuckedVolumeSource(nullptr);
  }
  float Volume() {
    // A value no test expects: if the name is not exposed and db stays untouched, the comparisons
    // with 0 and -100 fail.
    float db = 12345;
    Mixer::Get().GetFloat("Volume", db);
    return db;
  }
  sstest::TempDir tmp{"ss_uiaudio"};
  const std::filesystem::path dir = tmp.path;
  MixerGroup* ui = nullptr;
  UI_Audio* audio = nullptr;
  AudioSource* music = nullptr;
};

TEST_F(AudioUI, ToggleAndSetFollowThePreference) {
  EXPECT_EQ(UI_Audio::instance(), audio);
  EXPECT_EQ(audio->GetAudio(), 0);
  // A level that neither setting uses, so the 0 dB checked below must come from the toggle.
  ui->setVolumeDb(-30);
  audio->ToggleAudio();  // nothing stored: sound on
  EXPECT_EQ(Prefs::GetInt("Audio", -1), 1);
  EXPECT_EQ(Volume(), 0.0f);
  audio->ToggleAudio();
  EXPECT_EQ(audio->GetAudio(), 0);
  EXPECT_EQ(Volume(), -100.0f);
  audio->SetAudio(1);
  EXPECT_EQ(Volume(), 0.0f);
  audio->SetAudio(2);  // stored, mixer untouched, toggling then does nothing
  EXPECT_EQ(audio->GetAudio(), 2);
  EXPECT_EQ(Volume(), 0.0f);
  audio->ToggleAudio();
  EXPECT_EQ(audio->GetAudio(), 2);
  EXPECT_EQ(Volume(), 0.0f);
  audio->SetAudio(0);
  EXPECT_EQ(Volume(), -100.0f);
  // After a reload the value must still be there, so holding it in memory alone would not do.
  Prefs::Reload();
  EXPECT_EQ(Prefs::GetInt("Audio", -1), 0);
}

TEST_F(AudioUI, SoundOffSilencesInterfaceSounds) {
  auto click = AudioClip::FromSamples("click", std::vector<float>(44100, 0.8f), 1, 44100);
  AudioSource* s = audio->AddAudioSource(click);
  audio->SetAudio(1);
  s->Play();
  std::vector<float> out(2);
  Mixer::Get().Render(out.data(), 1);
  EXPECT_FLOAT_EQ(out[0], 0.4f);  // interface sources play at half volume
  // The clip is a second long and only one frame of it has played, so the zero below comes from
  // the group and not from the end of the clip.
  audio->SetAudio(0);
  Mixer::Get().Render(out.data(), 1);
  EXPECT_EQ(out[0], 0.0f);
}

TEST_F(AudioUI, OneSharedSourcePerClip) {
  auto whoosh = AudioClip::Create("whoosh", 10, 1, 22050);
  auto click = AudioClip::Create("click", 10, 1, 22050);
  AudioSource* a = audio->AddAudioSource(whoosh);
  AudioSource* b = audio->AddAudioSource(whoosh);
  AudioSource* c = audio->AddAudioSource(click);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(audio->m_sources.size(), 2u);
  EXPECT_EQ(a->object().name(), "UIAudioAsset whoosh");
  EXPECT_EQ(a->object().parent(), &audio->object());
  EXPECT_EQ(a->volume(), 0.5f);
  EXPECT_EQ(a->outputAudioMixerGroup(), ui);
  EXPECT_EQ(a->clip(), whoosh);
  // A source destroyed from outside is made again on the next request.
  Engine::Get().Destroy(&c->object());
  Engine::Get().Step();
  AudioSource* again = audio->AddAudioSource(click);
  EXPECT_TRUE(again);
  EXPECT_EQ(again->clip(), click);
}

TEST_F(AudioUI, MusicStartStopForceAndDuck) {
  audio->StartMusic();
  EXPECT_TRUE(music->isPlaying());
  audio->StopMusic();
  EXPECT_FALSE(music->isPlaying());
  audio->StartMusic();
  // Unlike StopMusic, this deactivates the music object, which also stops its source. ForceMusicOn
  // has to activate the object and start the music again.
  audio->ForceMusicOff();
  EXPECT_FALSE(music->object().activeSelf());
  EXPECT_FALSE(music->isPlaying());
  audio->ForceMusicOn();
  EXPECT_TRUE(music->object().activeSelf());
  EXPECT_TRUE(music->isPlaying());
  // With no volume source set, ducking goes to 0.4.
  audio->DuckMusic(true);
  EXPECT_FLOAT_EQ(music->volume(), 0.4f);
  audio->DuckMusic(false);
  EXPECT_EQ(music->volume(), 1.0f);
  // Once a source is set, its value replaces 0.4 at the next duck.
  UI_Audio::SetDuckedVolumeSource([] { return 0.25f; });
  audio->DuckMusic(true);
  EXPECT_FLOAT_EQ(music->volume(), 0.25f);
}

}  // namespace
