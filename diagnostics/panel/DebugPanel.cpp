/*
 * Runs the debug panel: a key toggles its view, and the sub-panels in it show the log, the
 * start-up flags and system information. DebugPanel::Start initialises the sub-panels itself, so
 * the log is collected even while the view has never been shown. Log messages reach DebugLogPanel
 * through an engine hook; those from other threads wait in a queue until Update, so the hook
 * touches the text only on the main thread. Labels take their words from DebugWords and their font
 * from DebugFont, and are written again as the language changes.
 */
#include "diagnostics/panel/DebugPanel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "localisation/LocalisationManager.h"
#include "localisation/rtl/RTL.h"
#include "startup/Startup.h"

// Falls back step by step: the current language, then English, then the key itself, so a label is
// never blank for want of a store or an asset. When several assets share the name, the last one
// wins.
std::string DebugWords(const std::string& key) {
  auto* store = LocalisationManager::instance();
  // Looked up quietly: the log view calls this, and a logged miss would come straight back.
  LocalisedAsset* asset = nullptr;
  if (store) {
    for (const auto& a : store->m_assets) {
      if (a && a->name() == key) asset = a.get();
    }
  }
  if (!asset) return key;
  LanguageId lang = LocalisationManager::CurrentLanguage();
  auto text = asset->m_data.getString(lang);
  if (!text) {
    text = asset->m_data.getString(LanguageId::English);
    // The language must change along with the text, or an English fallback would go through the
    // Arabic conversion below.
    lang = LanguageId::English;
  }
  if (!text) return key;
  if (lang == LanguageId::Arabic) return RTLService::RTL::Convert(*text, RTLService::NumberFormat::Context, false);
  return *text;
}

void DebugFont(engine::ui::Text* t) {
  // Arabic words need the font that has their letters.
  if (t)
    t->font = LocalisationManager::CurrentLanguage() == LanguageId::Arabic ? engine::ui::Fonts::Get("arabic") : nullptr;
}

// ---- DebugPanel ---------------------------------------------------------------------------

bool& DebugPanel::TreatAsReleaseBuild() {
  // Returned by reference so that it can be overwritten; a change has to come before Start, which
  // is where the panel reads it.
  static bool release = !Debug::kDebugBuild;
  return release;
}

void DebugPanel::Start() {
  if (TreatAsReleaseBuild()) {
    engine::Engine::Get().Destroy(&object());
    return;
  }
  for (auto& p : m_panels) {
    if (p) p->Initialise();
  }
  object().SetActive(true);
}

void DebugPanel::OnDestroy() {
  // The views may never have woken (hidden from the start): their log hooks go here.
  for (auto& p : m_panels) {
    // Detach does nothing the second time, so it does no harm if the view's own OnDestroy runs as
    // well.
    if (auto* log = dynamic_cast<DebugLogPanel*>(p.get())) log->Detach();
  }
}

bool DebugPanel::shown() const { return m_view && m_view->activeSelf(); }

void DebugPanel::SetShown(bool on) {
  if (m_view) m_view->SetActive(on);
}

void DebugPanel::Update() {
  if (engine::Input::GetKeyDown(kToggleKey)) SetShown(!shown());
}

// ---- DebugLogPanel ------------------------------------------------------------------------

namespace {
const char* typeName(engine::LogType t) {
  switch (t) {
    case engine::LogType::Log: return "Log";
    case engine::LogType::Warning: return "Warning";
    case engine::LogType::Error: return "Error";
    case engine::LogType::Exception: return "Exception";
    case engine::LogType::Assert: return "Assert";
  }
  // Reached only by a value outside the enum.
  return "Log";
}

std::string nowText() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // The _r form fills the caller's own tm instead of a shared static one. The formatted text takes
  // 19 characters, well within the buffer.
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
  return buf;
}
}  // namespace

void DebugLogPanel::Initialise() {
  log_.clear();
  entries_.clear();
  if (auto* b = m_filterButton.get()) b->onClick.Add([this] { CycleFilter(); });
  // Has to be set before the hook is added, because the hook compares each caller's thread with
  // it.
  mainThread_ = std::this_thread::get_id();
  // A second Initialise keeps the existing hook; another one would enter every message twice.
  if (hook_ < 0) {
    engine::Ref<DebugLogPanel> self(this);
    hook_ =
        engine::Log::AddHook([this, self](const std::string& message, const std::string& stack, engine::LogType type) {
          if (!self) return;  // the view went with its scene
          if (std::this_thread::get_id() != mainThread_) {
            std::lock_guard<std::mutex> l(queueMutex_);
            // Once 1000 messages are waiting, further ones from other threads are dropped until
            // Update empties the queue.
            if (queue_.size() < 1000) queue_.push_back({message, stack, type});
            return;
          }
          Append(message, stack, type);
        });
  }
  refresh();
}

void DebugLogPanel::Append(const std::string& condition, const std::string& stack, engine::LogType type) {
  // A message logged while one is being added (by the view's own lookups) is left out.
  if (appending_) return;
  appending_ = true;
  // The size is tested before adding, so the log may pass the limit by one message: at 14900 a
  // message of 300 still goes in, making 15200, and the next one clears everything first. Both
  // stores are emptied together because the view is built from entries_ and the length from log_.
  if (static_cast<int>(log_.size()) > m_maxSize) {
    log_.clear();
    entries_.clear();
  }
  std::string entry = "\n " + nowText() + " " + typeName(type) + " \n " + condition + "\n " + stack;
  log_ += entry;
  // The text is moved out here, so it must already have been added to log_.
  entries_.push_back({type, std::move(entry)});
  refresh();
  appending_ = false;
}

void DebugLogPanel::refresh() {
  if (m_length) m_length->text = std::to_string(log_.size()) + " / " + std::to_string(m_maxSize);
  if (m_filter) {
    static const char* kKeys[] = {"Debug_FilterAll", "Debug_FilterWarnings", "Debug_FilterErrors"};
    // The keys stand in the order of the filter levels; a level out of range is labelled as the
    // first.
    m_filter->text = DebugWords(kKeys[m_minLevel < 0 || m_minLevel > 2 ? 0 : m_minLevel]);
    DebugFont(m_filter.get());
  }
  if (!m_debugLog) return;
  // The view shows the newest messages that pass the filter; the whole text stays in the log.
  std::string view;
  int lines = 0;
  // Walks back from the newest entry and puts each one in front, so the view still reads oldest to
  // newest. Entries go in whole: a message with one-line parts counts three line breaks, so with
  // 22 lines seven of them make 21, an eighth is added, and the walk ends at 24.
  for (auto it = entries_.rbegin(); it != entries_.rend() && lines < m_visibleLines; ++it) {
    if (rank(it->type) < m_minLevel) continue;
    view.insert(0, it->text);
    lines += static_cast<int>(std::count(it->text.begin(), it->text.end(), '\n'));
  }
  m_debugLog->text = view;
}

void DebugLogPanel::CycleFilter() {
  // Goes 0, 1, 2 and back to 0.
  m_minLevel = (m_minLevel + 1) % 3;
  refresh();
}

int DebugLogPanel::rank(engine::LogType t) {
  switch (t) {
    case engine::LogType::Log: return 0;
    case engine::LogType::Warning: return 1;
    // Errors, exceptions and asserts share the top rank, so the strictest filter still shows all
    // three.
    default: return 2;
  }
}

void DebugLogPanel::Update() {
  std::vector<Pending> pending;
  {
    std::lock_guard<std::mutex> l(queueMutex_);
    // Swapping keeps the lock short: other threads can go on logging while the text is rebuilt
    // below. Queued messages get the time at which they are appended here, not the time they were
    // logged.
    pending.swap(queue_);
  }
  for (auto& p : pending) Append(p.condition, p.stack, p.type);
}

void DebugLogPanel::OnDestroy() { Detach(); }

void DebugLogPanel::Detach() {
  if (hook_ >= 0) engine::Log::RemoveHook(hook_);
  // Marks the hook as gone, so that a repeated Detach is harmless and Initialise may add a new
  // one.
  hook_ = -1;
}

// ---- DebugPlayerprefs ---------------------------------------------------------------------

std::function<void()>& DebugPlayerprefs::SkipTutorialsHook() {
  static std::function<void()> fn;
  return fn;
}

void DebugPlayerprefs::Initialise() {
  if (auto* b = m_clearPrefs.get())
    b->onClick.Add([] {
      // Uses the scene's Startup when there is one; the static form serves scenes without it.
      if (auto* s = engine::Engine::Get().FindObjectOfType<Startup>())
        s->Clear();
      else
        Startup::ClearStatic();
    });
  if (auto* b = m_skipTutorials.get()) {
    // Without the tutorials there is nothing to skip beyond the flag: no dead button.
    b->object().SetActive(static_cast<bool>(SkipTutorialsHook()));
    b->onClick.Add([] {
      Startup::setTutState(true);
      // Asked again at the click, since the hook may have changed after Initialise decided whether
      // to show the button.
      if (auto& fn = SkipTutorialsHook()) fn();
    });
  }
  // It never did anything: hidden rather than dead.
  if (auto* b = m_incrementMaxChars.get()) b->object().SetActive(false);
}

void DebugPlayerprefs::Update() {
  auto show = [](engine::ui::Text* t, const std::string& key, const std::string& value) {
    if (!t) return;
    t->text = DebugWords(key) + " " + value;
    DebugFont(t);
  };
  show(m_firstUse.get(), "Debug_FirstRunCheck", engine::Prefs::GetString(Startup::firstUseKey));
  show(m_completeFlow.get(), "Debug_TutorialCheck", engine::Prefs::GetString(Startup::completeFlowKey));
  show(m_ageGate.get(), "Debug_AgeGateCheck", engine::Prefs::GetString(Startup::completeAgeGateKey));
  // An empty value means that the setting was never stored, which a plain 0 would hide.
  show(m_audio.get(), "Debug_AudioCheck",
       engine::Prefs::HasKey("Audio") ? std::to_string(engine::Prefs::GetInt("Audio", 0)) : std::string());
}

// ---- DebugSystemInfo ----------------------------------------------------------------------

void DebugSystemInfo::Initialise() {
  if (auto* b = m_cycle.get()) b->onClick.Add([this] { switchLanguages(); });
}

void DebugSystemInfo::Update() {
  // Unscaled time keeps the frame rate true when the game's time is slowed or paused.
  const float dt = engine::Time::unscaledDeltaTime();
  // The first frame has no smoothed time yet: start from it instead of from zero.
  if (deltaTime <= 0)
    deltaTime = dt;
  else
    deltaTime += (dt - deltaTime) * 0.1f;
  // Each frame moves the average a tenth of the way: from 0.020, a frame of 0.030 gives 0.021,
  // about 47.6 a second, shown as 48 because of the added half.
  if (m_fps) m_fps->text = DebugWords("Debug_FPS") + " " + std::to_string(static_cast<int>(fps() + 0.5f));
  if (m_language)
    m_language->text = DebugWords("Debug_Language") + " " + LanguageName(LocalisationManager::CurrentLanguage());
  if (m_region) {
    const char* env = std::getenv("LC_ALL");
    // LC_ALL goes before LANG, and an empty variable counts as unset.
    if (!env || !*env) env = std::getenv("LANG");
    m_region->text = DebugWords("Debug_Region") + " " + std::string(env && *env ? env : "C");
  }
  if (m_platform) m_platform->text = DebugWords("Debug_Platform") + " Linux";
  for (auto* t : {m_fps.get(), m_language.get(), m_region.get(), m_platform.get()}) DebugFont(t);
}

void DebugSystemInfo::OnDisable() {
  // Hiding the panel stops the cycle: the user's language comes back at once.
  if (!cycling_) return;
  cycling_ = false;
  if (auto* store = LocalisationManager::instance()) store->SetLanguage(userLanguage_);
}

void DebugSystemInfo::switchLanguages() {
  // A cycle already running keeps the language the user had before it.
  if (!cycling_) userLanguage_ = LocalisationManager::CurrentLanguage();
  // The old cycle must end first, or two of them would switch the language in turn.
  StopRoutine(c_langSwitch);
  c_langSwitch = StartRoutine(DoSwitch());
}

engine::Routine DebugSystemInfo::DoSwitch() {
  cycling_ = true;
  std::vector<LanguageId> languages;
  if (auto* store = LocalisationManager::instance()) languages = store->supportedLanguages;
  for (LanguageId lang : languages) {
    // The store is looked up again after each wait because it may be gone by then. With three
    // languages and a wait of 2, the cycle lasts about six seconds.
    if (auto* store = LocalisationManager::instance()) store->SetLanguage(lang);
    co_await engine::WaitForSeconds(m_secondsWait);
  }
  // Ends on the language the user had, not on one of the cycle's.
  if (auto* store = LocalisationManager::instance()) store->SetLanguage(userLanguage_);
  cycling_ = false;
}

// ---- TranslateRotateControler -------------------------------------------------------------

void TranslateRotateControler::Update() {
  // With no condition set, the keys always work.
  if (active && !active()) return;
  using engine::Input::GetKey;
  auto& t = transform();
  const float step = TranslateSpeed;
  // The direction is the object's own, so forward follows the way it faces. The keys are tested
  // separately: two directions add up, and opposite ones cancel out.
  if (GetKey(TranslateForwardKey)) t.Translate(t.forward() * step, engine::Space::World);
  if (GetKey(TranslateBackKey)) t.Translate(t.forward() * -step, engine::Space::World);
  if (GetKey(TranslateLeftKey)) t.Translate(t.right() * -step, engine::Space::World);
  if (GetKey(TranslateRightKey)) t.Translate(t.right() * step, engine::Space::World);
  if (GetKey(TranslateUpKey)) t.Translate(t.up() * step, engine::Space::World);
  if (GetKey(TranslateDown)) t.Translate(t.up() * -step, engine::Space::World);
  if (GetKey(RotateForwardKey)) t.Rotate({RotateSpeed, 0, 0});
  if (GetKey(RotateBackKey)) t.Rotate({-RotateSpeed, 0, 0});
  if (GetKey(RotateLeftKey)) t.Rotate({0, 0, RotateSpeed});
  if (GetKey(RotateRightKey)) t.Rotate({0, 0, -RotateSpeed});
}
