/*
 * Drives mixers directly, with no engine or output device, and judges them by the samples they
 * return. Voices attach to a mixer, and each rendered block adds up what they play and moves their
 * positions on. Constant clips make an output sample equal to the product of the gains, while ramp
 * clips make it tell which clip frame was read. Produce is tested apart from Render for its
 * limiter, taps and history, and the last test covers the resampling helpers alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Mixer.h"
#include "engine/audio/Resample.h"

using namespace engine;

namespace {

AudioClipPtr Constant(float v, int frames, int channels = 1, int rate = Mixer::kSampleRate) {
  return AudioClip::FromSamples("const", std::vector<float>(size_t(frames) * size_t(channels), v), channels, rate);
}

// Sample i of channel c is i + 1000 c (scaled), so positions can be read back from output.
AudioClipPtr Ramp(int frames, int channels = 1, int rate = Mixer::kSampleRate) {
  std::vector<float> d(size_t(frames) * size_t(channels));
  // Channels are interleaved: in a stereo ramp, frame 50 of channel 1 is at index 101 and holds
  // 1050e-5.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) d[size_t(i * channels + c)] = float(i + 1000 * c) * 1e-5f;
  return AudioClip::FromSamples("ramp", std::move(d), channels, rate);
}

// The result is interleaved stereo, so frame k has its left sample at 2 * k and its right one at 2
// * k + 1.
std::vector<float> Mix(Mixer& m, size_t frames) {
  std::vector<float> out(frames * 2);
  m.Render(out.data(), frames);
  return out;
}

TEST(AudioMixer, TwoSourcesAtHalfVolumeSum) {
  Mixer m;
  AudioVoice a(&m), b(&m);
  a.setClip(Constant(0.8f, 1000));
  b.setClip(Constant(0.4f, 1000, 2));
  a.setVolume(0.5f);
  b.setVolume(0.5f);
  a.Play();
  b.Play();
  auto out = Mix(m, 500);
  // 0.8 * 0.5 + 0.4 * 0.5. The loop covers both sides, so the mono and the stereo clip must each
  // reach left and right at full level.
  for (float s : out) ASSERT_FLOAT_EQ(s, 0.6f);
}

TEST(AudioMixer, GroupGainsMultiplyAndMinus100DbIsSilentButKeepsTime) {
  Mixer m;
  MixerGroup* ui = m.CreateGroup("UI");
  MixerGroup* clicks = m.CreateGroup("Clicks", ui);
  m.ExposeVolume("Volume", ui);
  AudioVoice v(&m);
  v.setClip(Constant(0.5f, 44100));
  v.setGroup(clicks);
  v.Play();
  // -6.0206 dB is a gain of one half, which takes the 0.5 clip to 0.25. Halving the child group as
  // well gives 0.125.
  ASSERT_TRUE(m.SetFloat("Volume", -6.0206f));
  EXPECT_NEAR(Mix(m, 10)[0], 0.25f, 1e-4f);
  clicks->setVolumeDb(-6.0206f);
  EXPECT_NEAR(Mix(m, 10)[1], 0.125f, 1e-4f);
  clicks->setVolumeDb(0);
  ASSERT_TRUE(m.SetFloat("Volume", -100.0f));
  float db = 0;
  ASSERT_TRUE(m.GetFloat("Volume", db));
  EXPECT_EQ(db, -100.0f);
  int before = v.timeSamples();
  for (float s : Mix(m, 1000)) ASSERT_EQ(s, 0.0f);
  // A silent voice is still advanced: from 20 to 1020 here.
  EXPECT_EQ(v.timeSamples(), before + 1000);
  EXPECT_FALSE(m.SetFloat("NotExposed", 0));
  ASSERT_TRUE(m.SetFloat("Volume", 0));
  EXPECT_FLOAT_EQ(Mix(m, 1)[0], 0.5f);
}

TEST(AudioMixer, PauseAndResumeKeepPosition) {
  Mixer m;
  AudioVoice v(&m);
  v.setClip(Ramp(10000));
  v.Play();
  Mix(m, 1000);
  v.Pause();
  EXPECT_FALSE(v.isPlaying());
  EXPECT_EQ(v.timeSamples(), 1000);
  for (float s : Mix(m, 500)) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(v.timeSamples(), 1000);
  v.UnPause();
  EXPECT_TRUE(v.isPlaying());
  auto out = Mix(m, 2);
  EXPECT_FLOAT_EQ(out[0], 1000e-5f);
  EXPECT_FLOAT_EQ(out[2], 1001e-5f);
}

TEST(AudioMixer, PlayStopTimeAndEnd) {
  Mixer m;
  AudioVoice v(&m);
  v.setClip(Ramp(100, 2));
  // The time is in seconds, and this value stands for clip frame 50.
  v.setTime(50.0f / Mixer::kSampleRate);
  v.Play();  // from the set time
  auto out = Mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], 50e-5f);
  EXPECT_FLOAT_EQ(out[1], 1050e-5f);
  v.Play();  // restarts a playing voice
  EXPECT_FLOAT_EQ(Mix(m, 1)[0], 0.0f);
  EXPECT_EQ(v.timeSamples(), 1);
  out = Mix(m, 200);  // runs off the end: silence after it, stopped, back at 0
  // The restart has already used clip frame 0, so output frame 0 is clip frame 1, and output frame
  // 98 is the last one, 99.
  EXPECT_FLOAT_EQ(out[2 * 98], 99e-5f);
  EXPECT_EQ(out[2 * 99], 0.0f);
  EXPECT_FALSE(v.isPlaying());
  EXPECT_EQ(v.time(), 0.0f);
  v.Play();
  Mix(m, 10);
  v.Stop();
  EXPECT_EQ(v.timeSamples(), 0);
  EXPECT_FALSE(v.isPlaying());
}

TEST(AudioMixer, LoopingWraps) {
  Mixer m;
  AudioVoice v(&m);
  v.setClip(Ramp(100));
  v.setLoop(true);
  v.Play();
  auto out = Mix(m, 250);
  EXPECT_FLOAT_EQ(out[2 * 99], 99e-5f);
  EXPECT_FLOAT_EQ(out[2 * 100], 0.0f);
  // 249 is two full rounds of 100 and 49 more, so the next frame to play is 50.
  EXPECT_FLOAT_EQ(out[2 * 249], 49e-5f);
  EXPECT_TRUE(v.isPlaying());
  EXPECT_EQ(v.timeSamples(), 50);
}

TEST(AudioMixer, ClipsAtOtherRatesAreResampled) {
  Mixer m;
  AudioVoice v(&m);
  // 441 Hz at 22050 Hz: at 44.1 kHz out the period is 100 frames.
  std::vector<float> d(22050);
  // The period is 22050 / 441 = 50 clip samples, which become 100 output frames.
  for (size_t i = 0; i < d.size(); ++i) d[i] = std::sin(2 * 3.14159265358979 * 441 * double(i) / 22050);
  v.setClip(AudioClip::FromSamples("sine", d, 1, 22050));
  v.Play();
  auto out = Mix(m, 44000);
  float worst = 0;
  for (size_t k = 0; k < 44000; ++k)
    worst = std::max(worst, std::fabs(out[2 * k] - float(std::sin(2 * 3.14159265358979 * 441 * double(k) / 44100))));
  // Straight-line interpolation at 50 samples a period is off by at most about 0.002, well inside
  // this limit.
  EXPECT_LT(worst, 0.01f);
  EXPECT_EQ(out[2 * 123], out[2 * 123 + 1]);  // mono feeds both sides
  EXPECT_TRUE(v.isPlaying());
  // Positions count clip samples and not output frames: 44000 frames at half the rate use up
  // 22000.
  EXPECT_EQ(v.timeSamples(), 22000);
  Mix(m, 100);  // 22050 clip samples last exactly 44100 output frames
  EXPECT_FALSE(v.isPlaying());
  // Pitch 2 plays twice as fast.
  v.setPitch(2.0f);
  v.Play();
  Mix(m, 1000);
  // Half the rate times pitch 2 moves on by one clip sample per output frame.
  EXPECT_EQ(v.timeSamples(), 1000);
}

TEST(AudioMixer, ProduceLimitsFeedsTapsAndHistory) {
  Mixer m;
  m.SetHistoryFrames(100);
  AudioVoice a(&m), b(&m);
  a.setClip(Ramp(1000));
  b.setClip(Constant(0.9f, 1000));
  a.Play();
  b.Play();
  size_t tapped = 0;
  float lastTapped = 0;
  int id = m.AddTap([&](const float* s, size_t frames) {
    tapped += frames;
    // The left sample of the last frame in the block.
    lastTapped = s[2 * frames - 2];
  });
  const float* block = m.Produce(30);
  EXPECT_FLOAT_EQ(block[0], 0.9f);
  m.Produce(120);
  EXPECT_EQ(tapped, 150u);
  EXPECT_EQ(m.framesProduced(), 150u);
  std::vector<float> recent(2 * 200);
  ASSERT_EQ(m.ReadRecent(recent.data(), 200), 100u);  // the history holds 100
  // 150 frames were produced and the last 100 are kept, so the oldest one left is frame 50 of the
  // ramp.
  EXPECT_FLOAT_EQ(recent[0], 0.9f + 50e-5f);
  EXPECT_FLOAT_EQ(recent[2 * 99], 0.9f + 149e-5f);
  EXPECT_FLOAT_EQ(lastTapped, recent[2 * 99]);
  b.setVolume(1);
  AudioVoice c(&m);
  c.setClip(Constant(0.9f, 1000));
  c.Play();
  EXPECT_EQ(m.Produce(1)[0], 1.0f);  // 1.8 limited
  m.RemoveTap(id);
  m.Produce(10);
  // The single frame above was still tapped, but the 10 produced after the removal were not.
  EXPECT_EQ(tapped, 151u);
}

// Neither 1/30 nor 1/7 is exact in binary, so a step may come out just below 1470 or 6300 frames.
// Cutting each step off on its own could lose a frame; the totals must still be exact.
TEST(AudioMixer, FramesFollowTheClockExactly) {
  Mixer m;
  size_t total = 0;
  for (int i = 0; i < 30; ++i) total += m.FramesForSeconds(1.0 / 30);
  EXPECT_EQ(total, 44100u);
  total = 0;
  for (int i = 0; i < 7 * 10; ++i) total += m.FramesForSeconds(1.0 / 7);
  EXPECT_EQ(total, 441000u);
  EXPECT_EQ(m.FramesForSeconds(0), 0u);
  // The result is unsigned, so a negative time must give zero and not wrap to a huge count.
  EXPECT_EQ(m.FramesForSeconds(-1), 0u);
}

TEST(AudioMixer, VoicesSurviveTheirMixerAndMoveWithTheirGroup) {
  AudioVoice v(nullptr);  // engine mixer
  {
    Mixer other;
    // Setting a group of another mixer moves the voice there. When that mixer goes, the voice must
    // drop its pointer to the group.
    v.setGroup(other.CreateGroup("G"));
    EXPECT_EQ(other.voices().size(), 1u);
  }
  EXPECT_EQ(v.group(), nullptr);
  v.setClip(Constant(1, 10));
  v.Play();  // harmless without a mixer
  EXPECT_TRUE(v.isPlaying());
}

TEST(AudioResample, LengthsAndValues) {
  std::vector<float> in = {0, 1, 2, 3};
  auto up = ResampleLinear(in.data(), 4, 1, 1, 2);
  // Output frame k reads input position k / 2. The last one, 3.5, has no right neighbour and holds
  // the final value 3.
  EXPECT_EQ(up, (std::vector<float>{0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3}));
  auto down = ResampleLinear(in.data(), 2, 2, 2, 1);  // stereo frames (0,1), (2,3)
  EXPECT_EQ(down, (std::vector<float>{0, 1}));
  // One frame at half the rate still gives one frame and not none.
  EXPECT_EQ(ResampleLinear(in.data(), 44100 / 44100, 1, 44100, 22050).size(), 1u);
  // Each pair is averaged: (0 + 1) / 2 and (2 + 3) / 2.
  EXPECT_EQ(DownmixToMono(in.data(), 2, 2), (std::vector<float>{0.5f, 2.5f}));
  EXPECT_TRUE(ResampleLinear(in.data(), 0, 1, 1, 2).empty());
}

}  // namespace
