/*
 * Steps the engine on a fixed clock with the null output and checks what the shared mixer
 * produced. The fixture resets the mixer before starting audio, so group settings, taps and
 * history of one test do not feed the next. Engine steps make the mixer produce frames, which taps
 * count and LastOutput reads back from the history. On top of that the tests check how a source
 * reacts to deactivation, play on awake, destruction and group routing.
 */
#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

AudioClipPtr Constant(float v, int frames) {
  return AudioClip::FromSamples("const", std::vector<float>(size_t(frames), v), 1, Mixer::kSampleRate);
}

class AudioSourceComponent : public sstest::EngineTest {
 protected:
  void SetUp() override {
    sstest::EngineTest::SetUp();
    // 30 steps a second at 44100 Hz make 1470 frames a step, the figure the tests below count
    // with.
    Engine::Get().SetClock(MakeFixedClock(30));
    Mixer::Get().Reset();
    Audio::Init(Audio::Output::Null);
  }
  void TearDown() override {
    sstest::EngineTest::TearDown();
    Audio::Shutdown();
    // The time scale is global and the first test changes it, so it is put back for whatever runs
    // next.
    Time::setTimeScale(1);
  }
  float LastOutput() {
    // A frame is a left and right pair. Both start at zero, and the left one is returned.
    float s[2] = {0, 0};
    Mixer::Get().ReadRecent(s, 1);
    return s[0];
  }
};

TEST_F(AudioSourceComponent, NullOutputMixesExactlyTheFramesOfTheClock) {
  Audio::Init(Audio::Output::Null);  // again: still one system
  size_t tapped = 0, calls = 0;
  Mixer::Get().AddTap([&](const float*, size_t frames) {
    tapped += frames;
    ++calls;
  });
  for (int i = 0; i < 45; ++i) Engine::Get().Step();
  // 45 steps of 1470 frames, with one tap call for each step.
  EXPECT_EQ(tapped, 66150u);
  EXPECT_EQ(calls, 45u);
  Time::setTimeScale(0);  // sound does not follow game time
  for (int i = 0; i < 15; ++i) Engine::Get().Step();
  // 60 steps of 1470 frames: the 15 steps at time scale 0 count in full.
  EXPECT_EQ(Mixer::Get().framesProduced(), 88200u);
  // Ten minutes of frames: not one sample of drift (float frame lengths would gain one).
  Time::setTimeScale(1);
  // 600 s at 30 steps a second are 18000 steps, of which 60 have already run.
  for (int i = 0; i < 18000 - 60; ++i) Engine::Get().Step();
  EXPECT_EQ(Mixer::Get().framesProduced(), 600u * 44100u);
  // Frames of uneven length add up too.
  const unsigned long long before = Mixer::Get().framesProduced();
  // These add up to 0.1 s. The last three lengths are worth 1102.5, 551.25 and 551.25 frames, so
  // fractions must carry over between steps to reach 4410.
  for (double d : {0.02, 0.03, 0.025, 0.0125, 0.0125}) Engine::Get().Step(d);
  EXPECT_EQ(Mixer::Get().framesProduced() - before, 4410u);
  EXPECT_EQ(Audio::output(), Audio::Output::Null);
}

TEST_F(AudioSourceComponent, DeactivatingTheObjectStopsTheSource) {
  SceneObject* o = Engine::Get().CreateObject("Speaker");
  auto* src = o->AddComponent<AudioSource>();
  src->setClip(Constant(0.25f, 44100));
  src->Play();
  Engine::Get().Step();
  EXPECT_TRUE(src->isPlaying());
  EXPECT_FLOAT_EQ(LastOutput(), 0.25f);
  EXPECT_EQ(src->timeSamples(), 1470);
  // Deactivation is a stop and not a pause: the position goes back to 0 as well.
  o->SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0f);
  Engine::Get().Step();
  EXPECT_EQ(LastOutput(), 0.0f);
  audiotest::LogCounter log;
  src->Play();  // refused while inactive
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(log.warnings(), 1);
  o->SetActive(true);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  src->setEnabled(false);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSourceComponent, PlayOnAwakeOneShotsAndDestroy) {
  SceneObject* o = Engine::Get().CreateObject("Speaker");
  auto* src = o->AddComponent<AudioSource>();
  src->setVolume(0.5f);
  src->PlayOneShot(Constant(0.5f, 1000));
  src->PlayOneShot(Constant(0.5f, 2000), 0.5f);
  EXPECT_TRUE(src->isPlaying());
  std::vector<float> out(2);
  Mixer::Get().Render(out.data(), 1);
  // Source volume times clip level is 0.5 * 0.5 for the first, and the second has its own scale of
  // 0.5 on top.
  EXPECT_FLOAT_EQ(out[0], 0.25f + 0.125f);
  // After 1 + 1470 frames the 1000-frame clip has ended, while the 2000-frame one still sounds.
  Engine::Get().Step();  // 1470 frames: the first one-shot is over
  Mixer::Get().Render(out.data(), 1);
  EXPECT_FLOAT_EQ(out[0], 0.125f);
  const size_t voices = Mixer::Get().voices().size();
  Engine::Get().Destroy(o);
  Engine::Get().Step();
  EXPECT_LT(Mixer::Get().voices().size(), voices);

  // Nothing calls Play on the copy, so the playing state below can come only from play on awake.
  Template t{"Jingle", [](SceneObject& root) {
               auto* s = root.AddComponent<AudioSource>();
               s->setClip(Constant(0.1f, 44100));
               s->setPlayOnAwake(true);
             }};
  SceneObject* copy = Engine::Get().Instantiate(t);
  EXPECT_TRUE(copy->GetComponent<AudioSource>()->isPlaying());
}

TEST_F(AudioSourceComponent, GroupRoutingFollowsTheSource) {
  MixerGroup* music = Mixer::Get().CreateGroup("Music");
  Mixer::Get().ExposeVolume("MusicVolume", music);
  SceneObject* o = Engine::Get().CreateObject("Music");
  auto* src = o->AddComponent<AudioSource>();
  src->setOutputAudioMixerGroup(music);
  src->setClip(Constant(0.5f, 44100));
  src->setLoop(true);
  src->Play();
  Mixer::Get().SetFloat("MusicVolume", -100);
  Engine::Get().Step();
  // Exact zero needs -100 dB to be treated as silence: as a plain gain of 0.00001 it would leave
  // 0.000005 here.
  EXPECT_EQ(LastOutput(), 0.0f);
  Mixer::Get().SetFloat("MusicVolume", 0);
  Engine::Get().Step();
  EXPECT_FLOAT_EQ(LastOutput(), 0.5f);
}

}  // namespace
