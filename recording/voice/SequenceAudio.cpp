/*
 * Carries a voice take between the microphone, the audio source and a WAV file.
 * FinishRecordingAudio moves the recorder's clip into the player, and SaveVoice writes what the
 * player holds, so a take must be finished before it can be saved. LoadVoice replaces the player's
 * clip or empties it. Recorder and player are made on first use, and without a host defaults stand
 * in for its settings.
 */
#include "recording/voice/SequenceAudio.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/audio/AudioDecode.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "recording/voice/SavWav.h"

namespace {
constexpr float kDefaultMaxSequenceTime = 30.0f;
}

void SequenceAudio::Start() { Recorder(); }

VoiceScript& SequenceAudio::Recorder() {
  if (!voiceRecorder) voiceRecorder = std::make_unique<VoiceScript>();
  return *voiceRecorder;
}

engine::AudioSource& SequenceAudio::Player() {
  if (!audioSource) audioSource = object().AddComponent<engine::AudioSource>();
  return *audioSource;
}

// Creates no player when there is none. The unsaved mark goes too, as no take is left to write
// again.
void SequenceAudio::EmptyPlayer() {
  if (audioSource) audioSource->setClip(nullptr);
  voiceUnsaved_ = false;
}

void SequenceAudio::Update() {
  if (!voiceRecorder || !voiceRecorder->GetIsRecording() || !microphoneVolumeIcon) return;
  // LevelMax is a squared amplitude: a peak sample of 0.05 gives 0.0025 and a level of 0.25. Peaks
  // of 0.1 and above fill the icon, and silence leaves it at 0.1.
  const float level = std::clamp(voiceRecorder->LevelMax() * 100.0f, 0.1f, 1.0f);
  engine::Transform& t = microphoneVolumeIcon->transform();
  const float y = t.localScale().y;
  // The icon covers this share of the remaining distance, 0.2 for a 0.05 s frame. The upper bound
  // stops it overshooting when a frame lasts longer than 0.25 s.
  const float f = std::clamp(engine::Time::deltaTime() * 4.0f, 0.0f, 1.0f);
  t.setLocalScale({1.0f, y + (level - y) * f, 1.0f});
}

void SequenceAudio::StartRecordingAudio() {
  bool permitted = true;
  if (host_) {
    host_->RequestMicrophonePermission();
    // Checked straight after the request, so a permission granted later counts only at the next
    // attempt.
    permitted = host_->HasMicrophonePermission();
  } else {
    permitted = !engine::Microphone::devices().empty();
  }
  if (!permitted) {
    if (permissionErrorPopup) permissionErrorPopup();
    return;
  }
  const float maxTime = host_ ? host_->MaxSequenceTime() : kDefaultMaxSequenceTime;
  const bool low = host_ && host_->LowQuality();
  Recorder().StartRecord(VoiceScript::ClipLengthSeconds(maxTime, low));
}

void SequenceAudio::FinishRecordingAudio() {
  // Must run before GetClip, because it swaps the full-length microphone clip for one cut to what
  // was captured.
  Recorder().FinishRecord();
  // The first recording of a new story may come before any voice was loaded, so the
  // player is made here too rather than losing the take.
  Player().setClip(Recorder().GetClip());
}

std::optional<std::string> SequenceAudio::SaveVoice(int sequenceIndex) {
  if (!audioSource || !audioSource->clip()) return std::nullopt;
  const std::string story = host_ ? host_->CurrentStoryFileName() : std::string();
  if (story.empty()) {
    Debug::Log("SequenceAudio: the story has no file, so its voice is not saved");
    return std::nullopt;
  }
  // Story "tale" and scene 2 give "tale_audio_2.wav"; saving that scene again replaces the file.
  std::string name = story + "_audio_" + std::to_string(sequenceIndex) + ".wav";
  // The clip stays in the player whether or not the write succeeds, which is what lets a later
  // save retry.
  voiceUnsaved_ = !SavWav::Save(name, audioSource->clip());
  if (voiceUnsaved_) return std::nullopt;
  return name;
}

void SequenceAudio::LoadVoice(const std::string* fileName) {
  if (!fileName) {
    EmptyPlayer();
    return;
  }
  // The name comes from a story file: only plain names inside the data directory.
  if (!engine::Paths::IsPlainFileName(*fileName)) {
    Debug::Log("SequenceAudio: ignoring voice file name that is not a plain file name");
    EmptyPlayer();
    return;
  }
  const auto path = engine::Paths::DataDir() / *fileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Debug::Log("SequenceAudio: voice file missing: " + *fileName);
    EmptyPlayer();
    return;
  }
  engine::AudioClipPtr clip = engine::LoadWavFile(path);
  // A file that decodes to no samples is treated like one that cannot be read.
  if (!clip || clip->samples() < 1) {
    EmptyPlayer();
    return;
  }
  Player().setClip(clip);
  // This clip came from disk, so nothing is waiting to be written.
  voiceUnsaved_ = false;
}

void SequenceAudio::Play() {
  if (!audioSource) return;
  audioSource->setVolume(1.0f);
  audioSource->Stop();
  audioSource->Play();
}

void SequenceAudio::Pause() {
  if (audioSource) audioSource->Pause();
}

void SequenceAudio::Resume() {
  if (audioSource) audioSource->UnPause();
}
