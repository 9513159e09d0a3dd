/*
 * Runs the voice track of a scene from microphone to file and back to the mixer, on a clock that
 * moves 1/30 s per engine step. The fake recorder hosts a SequenceAudio on the same object:
 * finishing a recording puts the clip in its audioSource, and preparing a save writes that clip to
 * a WAV and stores the name in the scene record. Loading takes the name from the record and fills
 * or empties the player. Time passes only when a test steps the engine, so sample counts can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include "VoiceTestUtil.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioDecode.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "recording/voice/SavWav.h"
#include "recording/voice/SequenceAudio.h"
#include "tests/support/EngineReset.h"

using namespace engine;

namespace {

// The scene record as the story model holds it: a shared string, null when absent.
struct FakeSequence {
  // Becomes part of the saved name: index 2 with story_4.story gives story_4.story_audio_2.wav.
  int sequenceIndex = 0;
  std::shared_ptr<const std::string> audioFilename;
};

// Stands in for the recorder: drives the voice track as recording, saving and loading do.
class FakeRecorder : public Component, public SequenceAudioHost {
 public:
  // The voice track reads these through the host interface, so a test can change them after Start
  // and before the call that uses them.
  std::string storyFile = "story_4.story";
  float maxTime = 30;
  bool low = false;
  // Null until Start has run; the scene object holds the component.
  SequenceAudio* audio = nullptr;

  std::string CurrentStoryFileName() const override { return storyFile; }
  float MaxSequenceTime() const override { return maxTime; }
  bool LowQuality() const override { return low; }

  void Start() override {
    audio = GetComponent<SequenceAudio>();
    audio->SetHost(this);
  }
  void Record() {
    if (HasMicrophonePermission()) audio->StartRecordingAudio();
  }
  // Finishing must come first, because the save takes whatever clip the player holds. Without
  // permission the save still runs, on the clip already there.
  void StopRecord(FakeSequence& seq) {
    if (HasMicrophonePermission()) audio->FinishRecordingAudio();
    audio->PrepareAudioForSequenceSave(seq);
  }
};

class VoiceSequenceAudio : public ::testing::Test, public voicetest::DataDirFixture {
 protected:
  void SetUp() override {
    sstest::ResetEngine();
    Engine::Get().SetClock(MakeFixedClock(30));
    Mixer::Get().Reset();
    Microphone::Reset();
    // With no real output, the tests hear the mix through Mixer::ReadRecent.
    Audio::Init(Audio::Output::Null);
  }
  void TearDown() override {
    sstest::ResetEngine();
    Microphone::Reset();
    Audio::Shutdown();
  }
  // Recorder and voice track on one object, started.
  FakeRecorder* MakeRecorder(const std::string& name = "Recorder") {
    SceneObject* o = Engine::Get().CreateObject(name);
    o->AddComponent<SequenceAudio>();
    auto* r = o->AddComponent<FakeRecorder>();
    // This step runs Start, which fills audio; the tests use that pointer as soon as they get the
    // recorder.
    Engine::Get().Step();
    return r;
  }
  // Each step is 1/30 s: 735 samples at the voice rate of 22050 Hz, or 1470 frames at 44100 Hz.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step();
  }
};

TEST_F(VoiceSequenceAudio, ThreeSecondsThroughTheFileMicrophoneSaveAndReload) {
  auto known = dir / "known.wav";
  // Four seconds of source outlast the three recorded, so the take does not reach the end of the
  // file.
  ASSERT_EQ(voicetest::Run("sox -r 22050 -n -r 22050 -c 1 -b 16 '" + known.string() +
                           "' synth 4 sine 440 sine 1234 remix 1,2 gain -2"),
            0);
  ASSERT_TRUE(Microphone::SetFileSource(known));
  FakeRecorder* rec = MakeRecorder();
  rec->Record();
  ASSERT_TRUE(rec->audio->voiceRecorder->GetIsRecording());
  Frames(90);
  EXPECT_EQ(Microphone::GetPosition(""), 3 * 22050);
  FakeSequence seq{2, nullptr};
  rec->StopRecord(seq);
  ASSERT_TRUE(seq.audioFilename);
  EXPECT_EQ(*seq.audioFilename, "story_4.story_audio_2.wav");
  auto file = dir / "story_4.story_audio_2.wav";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 132344u);
  EXPECT_EQ(voicetest::Soxi(file, "-s"), "66150");
  EXPECT_EQ(voicetest::Soxi(file, "-r"), "22050");
  EXPECT_EQ(voicetest::Soxi(file, "-c"), "1");

  // A fresh voice track loads the scene's voice back.
  FakeRecorder* other = MakeRecorder("Other");
  other->audio->LoadAudioForSequence(seq);
  ASSERT_TRUE(other->audio->audioSource);
  auto loaded = other->audio->audioSource->clip();
  ASSERT_TRUE(loaded);
  auto original = LoadWavFile(known);
  ASSERT_EQ(loaded->samples(), 66150);
  int mismatches = 0;
  // The exact comparison also proves that the recording starts at the first source sample and
  // skips or repeats none. Stored integers read back divided by 32768, hence the conversion of the
  // original before comparing.
  for (int i = 0; i < 66150; ++i)
    mismatches += loaded->data()[i] != SavWav::ConvertSample(original->data()[i]) / 32768.0f;
  EXPECT_EQ(mismatches, 0);

  // It plays through the mixer; pausing keeps its place.
  other->audio->Play();
  EXPECT_TRUE(other->audio->audioSource->isPlaying());
  Frames(3);
  float peak = 0;
  std::vector<float> recent(2 * 1470);
  // The count is in stereo frames, so the buffer holds two floats for each.
  Mixer::Get().ReadRecent(recent.data(), 1470);
  for (float s : recent) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.3f);
  other->audio->Pause();
  int at = other->audio->audioSource->timeSamples();
  Frames(5);
  EXPECT_EQ(other->audio->audioSource->timeSamples(), at);
  other->audio->Resume();
  Frames(1);
  // The position counts in the clip's own rate: 22050 / 30 = 735 for one step, not the mixer's
  // 1470.
  EXPECT_EQ(other->audio->audioSource->timeSamples(), at + 735);
}

TEST_F(VoiceSequenceAudio, SceneWithoutVoiceEmptiesThePlayer) {
  FakeRecorder* rec = MakeRecorder();
  auto voice = AudioClip::Create("v", 22050, 1, 22050);
  std::fill(voice->data(), voice->data() + 22050, 0.5f);
  ASSERT_TRUE(SavWav::Save("story_1.story_audio_0.wav", voice));
  FakeSequence with{0, std::make_shared<const std::string>("story_1.story_audio_0.wav")};
  rec->audio->LoadAudioForSequence(with);
  ASSERT_TRUE(rec->audio->audioSource && rec->audio->audioSource->clip());

  // Loading a record without a name must also remove the clip left by the previous scene.
  FakeSequence without{1, nullptr};
  rec->audio->LoadAudioForSequence(without);
  EXPECT_FALSE(rec->audio->audioSource->clip());
  rec->audio->Play();
  EXPECT_FALSE(rec->audio->audioSource->isPlaying());
  Frames(2);
  std::vector<float> recent(2 * 1470);
  ASSERT_EQ(Mixer::Get().ReadRecent(recent.data(), 1470), 1470u);
  for (float s : recent) ASSERT_EQ(s, 0.0f);
  // An empty player saves nothing and keeps the scene's old name.
  without.audioFilename = std::make_shared<const std::string>("kept.wav");
  rec->audio->PrepareAudioForSequenceSave(without);
  EXPECT_EQ(*without.audioFilename, "kept.wav");
  // The name this save would have built from the default story file and index 1.
  EXPECT_FALSE(std::filesystem::exists(dir / "story_4.story_audio_1.wav"));
}

TEST_F(VoiceSequenceAudio, BadVoiceFilesEmptyThePlayer) {
  FakeRecorder* rec = MakeRecorder();
  auto voice = AudioClip::Create("v", 100, 1, 22050);
  ASSERT_TRUE(SavWav::Save("good.wav", voice));
  {
    std::ofstream bad(dir / "bad.wav", std::ios::binary);
    bad << "RIFF\x10\0\0\0WAVEfmt ";
  }
  // A well-formed header with no samples counts as a bad voice file too.
  ASSERT_TRUE(SavWav::Save("empty.wav", AudioClip::Create("e", 0, 1, 22050)));
  // 400 KB at 2 Hz: resampled for playing it would grow to gigabytes.
  auto slow = SavWav::Encode(*AudioClip::FromSamples("s", std::vector<float>(200000, 0.25f), 1, 2));
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. Its 200000 samples last 100000 s, which is 4.41 billion frames at 44100 Hz.
  std::ofstream(dir / "slow.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(slow.data()), static_cast<std::streamsize>(slow.size()));
  std::filesystem::create_directories(dir.parent_path() / "outside");
  sstest::QuietLog quiet;
  // The last name has good.wav's file name in a folder that lacks it, so dropping the folder part
  // would wrongly load a clip.
  for (const char* name : {"bad.wav", "missing.wav", "empty.wav", "slow.wav", "../outside/v.wav", "sub/good.wav"}) {
    SCOPED_TRACE(name);
    // Each round starts with a loaded clip, so an empty player afterwards is the work of the bad
    // name and not left from the round before.
    FakeSequence good{0, std::make_shared<const std::string>("good.wav")};
    rec->audio->LoadAudioForSequence(good);
    ASSERT_TRUE(rec->audio->audioSource->clip());
    FakeSequence seq{0, std::make_shared<const std::string>(name)};
    rec->audio->LoadAudioForSequence(seq);
    EXPECT_FALSE(rec->audio->audioSource->clip());
  }
}

TEST_F(VoiceSequenceAudio, NoMicrophoneOpensThePermissionScreen) {
  Microphone::SetStandInPresent(false);
  FakeRecorder* rec = MakeRecorder();
  int popups = 0;
  rec->audio->permissionErrorPopup = [&] { ++popups; };
  // Called directly because Record asks for permission first and could return before reaching the
  // popup.
  rec->audio->StartRecordingAudio();
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(rec->audio->voiceRecorder->GetIsRecording());
  EXPECT_FALSE(Microphone::IsRecording(""));
}

TEST_F(VoiceSequenceAudio, MicrophoneLengthAndStoryWithoutFile) {
  FakeRecorder* rec = MakeRecorder();
  rec->maxTime = 25;
  rec->low = true;
  rec->audio->StartRecordingAudio();
  ASSERT_TRUE(rec->audio->voiceRecorder->GetClip());
  // A limit of 25 s at low quality gives 12 whole seconds, half with the fraction dropped.
  EXPECT_EQ(rec->audio->voiceRecorder->GetClip()->samples(), 12 * 22050);
  Frames(3);
  // Cleared only after recording, so it is the save that meets the empty name.
  rec->storyFile.clear();
  FakeSequence seq{0, nullptr};
  {
    sstest::QuietLog quiet;
    rec->StopRecord(seq);
  }
  EXPECT_FALSE(seq.audioFilename);  // no story file, no name to build on
  // The take stays in the player although it was not saved, cut from the 12 s buffer to the three
  // frames recorded: 3 * 735.
  EXPECT_EQ(rec->audio->audioSource->clip()->samples(), 2205);
}

TEST_F(VoiceSequenceAudio, LevelMeterEasesTheIconTowardsTheLevel) {
  FakeRecorder* rec = MakeRecorder();
  SceneObject* icon = Engine::Get().CreateObject("MicIcon");
  rec->audio->microphoneVolumeIcon = icon;
  rec->audio->StartRecordingAudio();  // the silent microphone: level floor 0.1
  Frames(1);
  // One step closes 4/30 of the gap between the scale and the level: 1 - 0.9 * 0.1333 = 0.88. Only
  // y moves.
  EXPECT_NEAR(icon->transform().localScale().y, 1.0f + (0.1f - 1.0f) * (4.0f / 30), 1e-5f);
  EXPECT_EQ(icon->transform().localScale().x, 1.0f);
  Frames(60);
  // The gap shrinks to 26/30 of itself per step, so after 61 steps far less than 0.01 is left.
  EXPECT_NEAR(icon->transform().localScale().y, 0.1f, 0.01f);
  rec->audio->FinishRecordingAudio();
  // Away from the 0.1 floor, so one more easing step would show, moving it to about 0.447.
  icon->transform().setLocalScale({1, 0.5f, 1});
  Frames(1);
  EXPECT_EQ(icon->transform().localScale().y, 0.5f);  // not recording: left alone
}

}  // namespace
