#pragma once
// The voice track beside the recorder: starts and stops the microphone, shows the input level
// on the microphone icon, holds the voice player, and saves / loads the scene's WAV file.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "recording/voice/SequenceAudioHost.h"
#include "recording/voice/VoiceScript.h"

namespace voice_detail {
// A scene's voice file name may be held as a string (empty = absent), an optional or a
// shared string (null = absent).
inline const std::string* NameOf(const std::string& s) { return s.empty() ? nullptr : &s; }
inline const std::string* NameOf(const std::optional<std::string>& s) { return s ? &*s : nullptr; }
inline const std::string* NameOf(const std::shared_ptr<const std::string>& s) { return s.get(); }
inline void Assign(std::string& d, const std::string& v) { d = v; }
inline void Assign(std::optional<std::string>& d, const std::string& v) { d = v; }
inline void Assign(std::shared_ptr<const std::string>& d, const std::string& v) {
  d = std::make_shared<const std::string>(v);
}
}  // namespace voice_detail

class SequenceAudio : public engine::Component {
 public:
  std::unique_ptr<VoiceScript> voiceRecorder;
  engine::Ref<engine::AudioSource> audioSource;
  void* captureAudio = nullptr;  // the iOS capture plug-in's audio component: absent here
  // Opens the screen telling the child that the microphone may not be used.
  std::function<void()> permissionErrorPopup;
  engine::Ref<engine::SceneObject> microphoneVolumeIcon;

  void SetHost(SequenceAudioHost* host) { host_ = host; }

  void Start() override;
  void Update() override;

  void StartRecordingAudio();
  void FinishRecordingAudio();

  // Writes the voice of scene `seq` (when the player holds one) and records its file name.
  template <class Seq>
  void PrepareAudioForSequenceSave(Seq& seq) {
    if (auto name = SaveVoice(seq.sequenceIndex)) voice_detail::Assign(seq.audioFilename, *name);
  }
  // Puts the voice of scene `seq` into the voice player, or empties the player.
  template <class Seq>
  void LoadAudioForSequence(const Seq& seq) {
    LoadVoice(voice_detail::NameOf(seq.audioFilename));
  }

  // The file name written, or nothing when no voice was saved.
  std::optional<std::string> SaveVoice(int sequenceIndex);
  // The voice in the player could not be written (a full disk): the take still holds it, and
  // the next save tries again.
  bool VoiceUnsaved() const { return voiceUnsaved_; }
  // Loads the named file of the data directory; null or unreadable empties the player.
  void LoadVoice(const std::string* fileName);

  void Play();
  void Pause();
  void Resume();
  void* GetAudioForCapture() const { return captureAudio; }

 private:
  VoiceScript& Recorder();
  engine::AudioSource& Player();
  void EmptyPlayer();
  SequenceAudioHost* host_ = nullptr;
  bool voiceUnsaved_ = false;
};
