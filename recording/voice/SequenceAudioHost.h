#pragma once
// What the voice track needs from the recorder beside it (and, through it, from the app's
// configuration and permission check). The recorder implements it and hands itself to
// SequenceAudio::SetHost when it starts.
#include <string>

#include "engine/audio/Microphone.h"

class SequenceAudioHost {
 public:
  virtual ~SequenceAudioHost() = default;
  // The current story's file name inside the data directory (StoryDataManager::GetFilenameForPath
  // of the current story path); empty when the story has no path.
  virtual std::string CurrentStoryFileName() const = 0;
  // Config.m_maxSequenceTime.
  virtual float MaxSequenceTime() const = 0;
  // StartupQuality.m_lowQuality.
  virtual bool LowQuality() const { return false; }
  // AudioPermission: on the desktop the permission is there when a capture device is and opens.
  virtual bool HasMicrophonePermission() const { return engine::Microphone::CanOpen(); }
  virtual void RequestMicrophonePermission() {}
};
