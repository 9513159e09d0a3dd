/*
 * Drives VoiceScript against a simulated microphone whose clock moves when a test calls
 * Microphone::Update. A test starts a recording, steps time by an exact number of samples, then
 * reads the level or finishes and inspects the clip. The microphone is static state shared by the
 * tests, so the fixture resets it around each one. Tests that check sample values first install
 * the saw file as its source.
 */
#include <gtest/gtest.h>

#include "VoiceTestUtil.h"
#include "engine/audio/Microphone.h"
#include "recording/voice/VoiceScript.h"

namespace {

class VoiceScriptTest : public ::testing::Test, public voicetest::DataDirFixture {
 protected:
  void SetUp() override { engine::Microphone::Reset(); }
  void TearDown() override { engine::Microphone::Reset(); }
  // A mono 22050 Hz file whose sample i is (i % 200 - 100) / 128, so positions are visible.
  void UseSawFile() {
    std::vector<int16_t> s(22050);
    // The values run from -100 * 256 = -25600 to 99 * 256 = 25344, so they fit in int16_t.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((int(i % 200) - 100) * 256);
    auto path = dir / "saw.raw";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(s.data(), 2, s.size(), f);
    fclose(f);
    ASSERT_EQ(voicetest::Run("sox -t s16 -r 22050 -c 1 '" + path.string() + "' '" + (dir / "saw.wav").string() + "'"),
              0);
    ASSERT_TRUE(engine::Microphone::SetFileSource(dir / "saw.wav"));
  }
};

TEST_F(VoiceScriptTest, ClipLengthFollowsTheTimeLimit) {
  const struct {
    float max;
    bool low;
    int seconds;
  } cases[] = {{30, true, 15}, {25, true, 12}, {30, false, 30}, {25.9f, false, 25}, {1.5f, true, 0}, {0, false, 0}};
  // Low halves the limit and the fraction is dropped: 25 gives 12.5, then 12, and 1.5 gives 0.75,
  // then 0.
  for (auto c : cases) EXPECT_EQ(VoiceScript::ClipLengthSeconds(c.max, c.low), c.seconds) << c.max << " " << c.low;
}

TEST_F(VoiceScriptTest, FinishKeepsWhatWasCaptured) {
  UseSawFile();
  VoiceScript v;
  v.FinishRecord();  // idle: nothing happens
  EXPECT_FALSE(v.GetClip());
  v.StartRecord(15);
  ASSERT_TRUE(v.GetIsRecording());
  auto mic = v.GetClip();
  ASSERT_TRUE(mic);
  EXPECT_EQ(mic->samples(), 15 * 22050);
  v.StartRecord(3);  // already recording: ignored
  EXPECT_EQ(v.GetClip(), mic);
  // Three steps of 0.1 s at 22050 Hz capture 6615 samples, the length the finished clip is cut to
  // below.
  for (int i = 0; i < 3; ++i) engine::Microphone::Update(0.1);
  v.FinishRecord();
  EXPECT_FALSE(v.GetIsRecording());
  EXPECT_FALSE(engine::Microphone::IsRecording(""));
  auto clip = v.GetClip();
  ASSERT_NE(clip, mic);
  EXPECT_EQ(clip->name(), "name");
  EXPECT_EQ(clip->samples(), 6615);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->data()[250], mic->data()[250]);
  // 250 % 200 - 100 is -50, so the start of the recording was kept.
  EXPECT_FLOAT_EQ(clip->data()[250], -50 * 256 / 32768.0f);
}

TEST_F(VoiceScriptTest, NothingCapturedKeepsTheWholeMicrophoneClip) {
  VoiceScript v;
  v.StartRecord(2);
  auto mic = v.GetClip();
  v.FinishRecord();
  EXPECT_EQ(v.GetClip(), mic);
  EXPECT_EQ(v.GetClip()->samples(), 44100);
}

TEST_F(VoiceScriptTest, LevelIsThePeakPowerOfTheNewestWindow) {
  UseSawFile();
  VoiceScript v;
  v.StartRecord(5);
  EXPECT_EQ(v.LevelMax(), 0.0f);
  engine::Microphone::Update(128.0 / 22050);
  EXPECT_EQ(engine::Microphone::GetPosition(""), 128);
  EXPECT_EQ(v.LevelMax(), 0.0f);  // p <= 128
  engine::Microphone::Update(1.0 / 22050);
  // Samples 0..127: the largest magnitude is sample 0, -100/128.
  EXPECT_FLOAT_EQ(v.LevelMax(), (100 / 128.0f) * (100 / 128.0f));
  engine::Microphone::Update(50.0 / 22050);  // p = 179: samples 50..177 run from -50 up to 77
  EXPECT_FLOAT_EQ(v.LevelMax(), (77 / 128.0f) * (77 / 128.0f));
  v.FinishRecord();
  EXPECT_EQ(v.LevelMax(), 0.0f);
}

}  // namespace
