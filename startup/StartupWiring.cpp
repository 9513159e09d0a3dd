/*
 * Connects the start-up component's hooks to the audio control, the story storage, the Android
 * platform check and the WAV writer by filling one shared hook table with lambdas. The singletons
 * are looked up inside the lambdas, at call time, so the wiring may run before they exist; a sound
 * hook that finds no instance does nothing, and the sound state then reads as off.
 */
#include "startup/StartupWiring.h"

#include <cstdint>

#include "device/AndroidPlatformCheck.h"
#include "device/RecorderActivity.h"
#include "diagnostics/Debug.h"
#include "engine/audio/AudioDecode.h"
#include "engine/platform/Paths.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/voice/SavWav.h"
#include "startup/Startup.h"
#include "startup/config/Config.h"
#include "story/StoryDataManager.h"

void InstallStartupHooks() {
  StartupHooks& h = Startup::Hooks();
  h.getSoundState = [] {
    UI_Audio* a = UI_Audio::instance();
    return a && a->GetAudio() == 1;
  };
  h.setSoundState = [](bool on) {
    if (UI_Audio* a = UI_Audio::instance()) a->SetAudio(on ? 1 : 0);
  };
  h.turnSoundOn = [] {
    if (UI_Audio* a = UI_Audio::instance()) a->SetAudio(1);
  };
  h.startMusic = [] {
    if (UI_Audio* a = UI_Audio::instance()) a->StartMusic();
  };
  h.removeIncompleteStories = [] {
    // This manager lives for one clean-up, so the story limit has to be copied in before
    // RemoveIncompleteStories; without a live Config its own default stays.
    StoryDataManager slots;
    if (Config* c = Config::instance()) slots.maxStoryCount = c->m_maxStories;
    slots.RemoveIncompleteStories();
    // Videos are copied out of the data directory; what an earlier run left there is litter.
    device::RecorderActivity::RemoveLeftovers();
    if (!engine::Paths::IsWritableDir(engine::Paths::DataDir()))
      Debug::Log("the data directory " + engine::Paths::DataDir().string() +
                 " is read-only: new stories cannot be saved there");
  };
  h.androidVersion = [] {
    switch (AndroidPlatformCheck().GetPlatform(OperatingSystemDescription())) {
      case AndroidPlatformCheck::Platform::pre_4: return AndroidVersionClass::pre_4;
      case AndroidPlatformCheck::Platform::pre_5: return AndroidVersionClass::pre_5;
      case AndroidPlatformCheck::Platform::post_5: return AndroidVersionClass::post_5;
      default: return AndroidVersionClass::notandroid;
    }
  };
  h.saveWav = [](const std::string& bytes, const std::filesystem::path& target) {
    // Bytes that do not decode give an empty clip, and && then returns false before Save is
    // reached.
    auto clip = engine::DecodeWav(target.stem().string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return clip && SavWav::Save(target.filename().string(), clip);
  };
}
