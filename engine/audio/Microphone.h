#pragma once
// Microphone capture into a mono clip that fills as sound arrives.
// In a window it reads an SDL capture device; headless (or when a file source is set) a
// stand-in device delivers a WAV file's samples, then silence, in step with the frame
// clock. One recording at a time. Device "" means the default (first) device.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::Microphone {

std::vector<std::string> devices();
// Whether the device ("" = default) exists and opens for capture now (true while recording).
bool CanOpen(const std::string& device = "");
// Starts recording a clip of lengthSec seconds at `frequency` Hz. Looping recordings wrap
// around; others stop filling at the end (the position then stays at the clip length).
// Null (and a log line) when there is no such device or the request is unusable.
AudioClipPtr Start(const std::string& device, bool loop, int lengthSec, int frequency);
void End(const std::string& device);
bool IsRecording(const std::string& device);
// Samples written into the clip so far (wraps when looping); 0 when not recording.
int GetPosition(const std::string& device);

// Headless stand-in: the samples of this file (folded to mono, resampled to the recording
// rate), then silence. An empty path gives silence. Takes effect at the next Start. A file
// that cannot be used gives one error line, false, and silence.
bool SetFileSource(const std::filesystem::path& path);
// Whether the headless stand-in device exists at all (a machine without a microphone).
void SetStandInPresent(bool present);
// Chooses SDL capture devices (window) or the stand-in (headless). Set by Audio::Init.
void UseCaptureDevices(bool sdl);

// Moves captured samples into the clip; the audio system calls it once per frame.
void Update(double seconds);
// Tests: ends any recording, forgets the file source, back to the stand-in.
void Reset();

}  // namespace engine::Microphone
