/*
 * Builds the debug panel's objects in code and connects them to the components that fill them. A
 * canvas carries DebugPanel, and a view below it carries the three sub-panels and their columns.
 * Titles and action buttons get a DebugLabel that renews their words, while the other texts start
 * empty and are written by the sub-panel that holds them. The view is hidden once everything is
 * connected, and a camera, if given, gets keyboard movement that works only while the panel is
 * shown.
 */
#include "diagnostics/panel/DebugPanelBuild.h"

#include "diagnostics/panel/DebugPanel.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"
#include "menu_ui/theme/Theme.h"

namespace B = engine::ui::Build;
using engine::Color;
using engine::Vec2;

namespace diagnostics {
namespace {
constexpr float kMargin = 40;
// The column centres lie a third of the view's width apart, so three columns of 480 need a view at
// least 1440 wide to stay clear of each other.
constexpr float kColumnWidth = 480;
constexpr float kColumnHeight = 960;
constexpr int kTextSize = 26;
constexpr Color kBack{0.05f, 0.07f, 0.12f, 0.88f};
constexpr Color kLogInk{0.75f, 0.95f, 0.75f, 1};

// Creates an empty line at the column's width; the sub-panel that gets it writes the words later.
engine::ui::Text* Line(engine::SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size = {kColumnWidth, 44},
                       Color c = theme::kOnDark) {
  return B::Text(parent, name, "", kTextSize, c, pos, size, engine::ui::TextAnchor::MiddleLeft);
}

// A title whose words come from the text store each frame (the panel follows the language).
class DebugLabel : public engine::Component {
 public:
  std::string key;
  engine::Ref<engine::ui::Text> text;
  void Update() override {
    if (!text) return;
    text->text = DebugWords(key);
    DebugFont(text.get());
  }
};

engine::ui::Text* Title(engine::SceneObject* parent, const std::string& key, Vec2 pos) {
  auto* t = Line(parent, key, pos, {kColumnWidth, 50}, theme::kAccent);
  t->fontSize = 32;
  // The key is both the object's name and the text to look up.
  auto* l = t->object().AddComponent<DebugLabel>();
  l->key = key;
  l->text = engine::Ref<engine::ui::Text>(t);
  // Fills in the words at once instead of waiting for the first frame. The key and the text must
  // be set before this, as Update does nothing without a text.
  l->Update();
  return t;
}

engine::ui::Button* Action(engine::SceneObject* parent, const std::string& key, Vec2 pos, Color bg) {
  auto* b = B::Button(parent, key, "", pos, {kColumnWidth - 40, 90}, bg, theme::kButtonLabel);
  // The caption belongs to a child of the button, so the size and the DebugLabel go there; if no
  // such child is found, the button stays without words.
  if (auto* label = b->transform().Find("Label")) {
    if (auto* t = label->object().GetComponent<engine::ui::Text>()) {
      t->fontSize = 30;
      auto* l = label->object().AddComponent<DebugLabel>();
      l->key = key;
      l->text = engine::Ref<engine::ui::Text>(t);
      l->Update();
    }
  }
  return b;
}
}  // namespace

DebugPanel* BuildDebugPanel(engine::SceneObject* camera) {
  auto& e = engine::Engine::Get();
  // Set inside the lambda below, which captures it by reference, and returned to the caller at the
  // end.
  DebugPanel* panel = nullptr;
  e.Build([&] {
    engine::SceneObject* canvas = B::Canvas("DebugPanel", engine::ui::RenderMode::ScreenSpaceOverlay, nullptr, 900);
    panel = canvas->AddComponent<DebugPanel>();
    // Over the whole window with a margin; three columns at a sixth, a half and five sixths.
    engine::SceneObject* view = B::Stretched(canvas, "View", {kMargin, kMargin}, {kMargin, kMargin});
    B::Stretched(view, "Back")->AddComponent<engine::ui::Image>()->color = kBack;
    // The view is a child and not the canvas itself: hiding the canvas would also put DebugPanel
    // to sleep, and the key could not bring the panel back.
    panel->m_view = engine::Ref<engine::SceneObject>(view);
    auto column = [&](const char* name, float x) {
      return B::Node(view, name, {0, 0}, {kColumnWidth, kColumnHeight}, {x, 0.5f});
    };
    engine::SceneObject* cols[3] = {column("LogColumn", 1.0f / 6), column("FlagsColumn", 0.5f),
                                    column("SystemColumn", 5.0f / 6)};
    const float top = kColumnHeight / 2 - 30;

    // The log viewer: the newest lines, and how full the log is.
    auto* log = view->AddComponent<DebugLogPanel>();
    Title(cols[0], "Debug_LogTitle", {0, top});
    log->m_length = engine::Ref<engine::ui::Text>(Line(cols[0], "LogLength", {0, top - 50}));
    // Anchored at the lower left so that the newest lines, which come last, stay in sight when the
    // text is taller than its box.
    auto* logText = B::Text(cols[0], "Log", "", 20, kLogInk, {0, -60}, {kColumnWidth, kColumnHeight - 160},
                            engine::ui::TextAnchor::LowerLeft);
    log->m_debugLog = engine::Ref<engine::ui::Text>(logText);
    // The level filter: its label says which messages show.
    auto* filter = B::Button(cols[0], "LogFilter", "", {kColumnWidth / 2 - 110, top - 40}, {220, 70}, theme::kAction,
                             theme::kButtonLabel);
    log->m_filterButton = engine::Ref<engine::ui::Button>(filter);
    // This label gets no DebugLabel, because refresh() writes it according to the filter level and
    // the two would overwrite each other.
    if (auto* label = filter->transform().Find("Label")) {
      if (auto* t = label->object().GetComponent<engine::ui::Text>()) {
        t->fontSize = 24;
        log->m_filter = engine::Ref<engine::ui::Text>(t);
      }
    }

    // The start-up flags.
    auto* prefs = view->AddComponent<DebugPlayerprefs>();
    Title(cols[1], "Debug_FlagsTitle", {0, top});
    prefs->m_firstUse = engine::Ref<engine::ui::Text>(Line(cols[1], "FirstUse", {0, top - 60}));
    prefs->m_completeFlow = engine::Ref<engine::ui::Text>(Line(cols[1], "CompleteFlow", {0, top - 110}));
    prefs->m_ageGate = engine::Ref<engine::ui::Text>(Line(cols[1], "AgeGate", {0, top - 160}));
    prefs->m_audio = engine::Ref<engine::ui::Text>(Line(cols[1], "Audio", {0, top - 210}));
    prefs->m_clearPrefs = engine::Ref<engine::ui::Button>(Action(cols[1], "Debug_Clear", {0, top - 320}, theme::kStop));
    prefs->m_skipTutorials =
        engine::Ref<engine::ui::Button>(Action(cols[1], "Debug_SkipTutorials", {0, top - 430}, theme::kAction));
    prefs->m_incrementMaxChars =
        engine::Ref<engine::ui::Button>(Action(cols[1], "Debug_Increment", {0, top - 540}, theme::kAction));

    // System information and the language cycler.
    auto* info = view->AddComponent<DebugSystemInfo>();
    Title(cols[2], "Debug_SystemTitle", {0, top});
    info->m_fps = engine::Ref<engine::ui::Text>(Line(cols[2], "Fps", {0, top - 60}));
    info->m_language = engine::Ref<engine::ui::Text>(Line(cols[2], "Language", {0, top - 110}));
    info->m_region = engine::Ref<engine::ui::Text>(Line(cols[2], "Region", {0, top - 160}));
    info->m_platform = engine::Ref<engine::ui::Text>(Line(cols[2], "Platform", {0, top - 210}));
    info->m_cycle = engine::Ref<engine::ui::Button>(Action(cols[2], "Debug_Cycle", {0, top - 320}, theme::kGo));

    // DebugPanel::Start initialises exactly these, in this order; a sub-panel left out would get
    // neither its button handlers nor its log hook.
    panel->m_panels = {engine::Ref<DebugPanelObject>(log), engine::Ref<DebugPanelObject>(prefs),
                       engine::Ref<DebugPanelObject>(info)};
    view->SetActive(false);

    // Without a camera the panel works the same, only without the movement keys.
    if (camera) {
      auto* mover = camera->AddComponent<TranslateRotateControler>();
      engine::Ref<DebugPanel> p(panel);
      // The reference is tested first because the camera can outlive the panel, for instance when
      // the panel removes itself in a release build; the keys then stay off.
      mover->active = [p] { return p && p->shown(); };
    }
  });
  return panel;
}

}  // namespace diagnostics
