#pragma once
// Development aids of debug builds. The panel's object removes itself in a release build,
// and the app builds it only in debug builds; F12 shows and hides it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "localisation/LanguageId.h"

namespace engine::ui {
class Text;
class Button;
}  // namespace engine::ui

class DebugPanelObject : public engine::Component {
 public:
  virtual void Initialise() {}
};

class DebugPanel : public engine::Component {
 public:
  std::vector<engine::Ref<DebugPanelObject>> m_panels;
  // The part that F12 shows and hides (the panel's own object stays awake to hear the key).
  engine::Ref<engine::SceneObject> m_view;
  static constexpr const char* kToggleKey = "F12";

  // Release builds carry no panel; tests of a debug build may act as a release one.
  static bool& TreatAsReleaseBuild();

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  bool shown() const;
  void SetShown(bool on);
};

// Every engine log message, newest last; cleared before a message once it passes m_maxSize.
class DebugLogPanel : public DebugPanelObject {
 public:
  engine::Ref<engine::ui::Text> m_debugLog;
  engine::Ref<engine::ui::Text> m_length;
  int m_maxSize = 15000;
  // How many of the newest lines the view shows.
  int m_visibleLines = 22;
  // The level filter: 0 every message, 1 warnings and worse, 2 errors and worse.
  int m_minLevel = 0;
  engine::Ref<engine::ui::Button> m_filterButton;
  engine::Ref<engine::ui::Text> m_filter;  // the filter button's label
  void CycleFilter();

  void Initialise() override;
  void Update() override;
  void OnDestroy() override;
  void Detach();
  const std::string& logText() const { return log_; }
  // One message as the view writes it.
  void Append(const std::string& condition, const std::string& stack, engine::LogType type);

 private:
  void refresh();
  static int rank(engine::LogType t);
  struct Entry {
    engine::LogType type;
    std::string text;
  };
  std::vector<Entry> entries_;
  bool appending_ = false;  // the log's messages, for the filtered view
  std::string log_;
  int hook_ = -1;
  std::thread::id mainThread_;
  std::mutex queueMutex_;
  struct Pending {
    std::string condition, stack;
    engine::LogType type;
  };
  std::vector<Pending> queue_;  // messages from other threads, shown on the next frame
};

// The start-up flags, with Clear (every preference) and Skip tutorials.
class DebugPlayerprefs : public DebugPanelObject {
 public:
  engine::Ref<engine::ui::Text> m_firstUse, m_completeFlow, m_ageGate, m_audio;
  engine::Ref<engine::ui::Button> m_clearPrefs, m_skipTutorials, m_incrementMaxChars;
  int m_maxCharacters = 0;
  // What Skip tutorials does beyond the flag: set by the tutorials when they exist, and the
  // button is hidden while it is missing.
  static std::function<void()>& SkipTutorialsHook();

  void Initialise() override;
  void Update() override;
};

// Frame rate, language, region, platform, and the language cycler.
class DebugSystemInfo : public DebugPanelObject {
 public:
  engine::Ref<engine::ui::Text> m_fps, m_language, m_region, m_platform;
  engine::Ref<engine::ui::Button> m_cycle;
  int m_secondsWait = 2;
  engine::RoutineHandle c_langSwitch;
  float deltaTime = 0;

  void Initialise() override;
  void Update() override;
  void OnDisable() override;
  void switchLanguages();
  engine::Routine DoSwitch();
  bool cycling() const { return cycling_; }
  float fps() const { return deltaTime > 0 ? 1.0f / deltaTime : 0.0f; }

 private:
  bool cycling_ = false;
  LanguageId userLanguage_ = LanguageId::English;
};

// Moves and turns its object (the camera) with the keyboard while the panel is shown.
class TranslateRotateControler : public engine::Component {
 public:
  float TranslateSpeed = 1;
  float RotateSpeed = 1;
  std::string TranslateForwardKey = "W", TranslateBackKey = "S", TranslateLeftKey = "A", TranslateRightKey = "D",
              TranslateUpKey = "P", TranslateDown = "L";
  std::string RotateForwardKey = "Up", RotateBackKey = "Down", RotateLeftKey = "Left", RotateRightKey = "Right";
  // Only while this says so (the panel is shown): the keys belong to the app otherwise.
  std::function<bool()> active;

  void Update() override;
};

// The text store's words for the panel's labels, in the current language.
std::string DebugWords(const std::string& key);
// The font those words need (the standard one, or the Arabic one).
void DebugFont(engine::ui::Text* t);
