#include "diagnostics/panel/DebugPanelBuild.h"

#include "diagnostics/panel/DebugPanel.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"
#include "menu_ui/theme/Theme.h"

namespace B = engine::ui::Build;
using engine::Color;
using engine::Vec2;

namespace diagnostics {
namespace {
constexpr Vec2 kPanelSize{1800, 980};
constexpr float kColumnWidth = 560;
constexpr int kTextSize = 26;
constexpr Color kBack{0.05f, 0.07f, 0.12f, 0.88f};
constexpr Color kLogInk{0.75f, 0.95f, 0.75f, 1};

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
    if (text) text->text = DebugWords(key);
  }
};

engine::ui::Text* Title(engine::SceneObject* parent, const std::string& key, Vec2 pos) {
  auto* t = Line(parent, key, pos, {kColumnWidth, 50}, theme::kAccent);
  t->fontSize = 32;
  auto* l = t->object().AddComponent<DebugLabel>();
  l->key = key;
  l->text = engine::Ref<engine::ui::Text>(t);
  l->Update();
  return t;
}

engine::ui::Button* Action(engine::SceneObject* parent, const std::string& key, Vec2 pos, Color bg) {
  auto* b = B::Button(parent, key, "", pos, {kColumnWidth - 40, 90}, bg, theme::kButtonLabel);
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
  DebugPanel* panel = nullptr;
  e.Build([&] {
    engine::SceneObject* canvas = B::Canvas("DebugPanel", engine::ui::RenderMode::ScreenSpaceOverlay, nullptr, 900);
    panel = canvas->AddComponent<DebugPanel>();
    engine::SceneObject* view = B::Node(canvas, "View", {0, 0}, kPanelSize);
    B::Image(view, "Back", nullptr, kBack, {0, 0}, kPanelSize);
    panel->m_view = engine::Ref<engine::SceneObject>(view);
    const float top = kPanelSize.y / 2 - 50;
    const float colX[3] = {-kPanelSize.x / 2 + 30 + kColumnWidth / 2, 0, kPanelSize.x / 2 - 30 - kColumnWidth / 2};

    // The log viewer: the newest lines, and how full the log is.
    auto* log = view->AddComponent<DebugLogPanel>();
    Title(view, "Debug_LogTitle", {colX[0], top});
    log->m_length = engine::Ref<engine::ui::Text>(Line(view, "LogLength", {colX[0], top - 50}));
    auto* logText =
        B::Text(view, "Log", "", 20, kLogInk, {colX[0], -40}, {kColumnWidth, 800}, engine::ui::TextAnchor::LowerLeft);
    log->m_debugLog = engine::Ref<engine::ui::Text>(logText);

    // The start-up flags.
    auto* prefs = view->AddComponent<DebugPlayerprefs>();
    Title(view, "Debug_FlagsTitle", {colX[1], top});
    prefs->m_firstUse = engine::Ref<engine::ui::Text>(Line(view, "FirstUse", {colX[1], top - 60}));
    prefs->m_completeFlow = engine::Ref<engine::ui::Text>(Line(view, "CompleteFlow", {colX[1], top - 110}));
    prefs->m_ageGate = engine::Ref<engine::ui::Text>(Line(view, "AgeGate", {colX[1], top - 160}));
    prefs->m_audio = engine::Ref<engine::ui::Text>(Line(view, "Audio", {colX[1], top - 210}));
    prefs->m_clearPrefs =
        engine::Ref<engine::ui::Button>(Action(view, "Debug_Clear", {colX[1], top - 320}, theme::kStop));
    prefs->m_skipTutorials =
        engine::Ref<engine::ui::Button>(Action(view, "Debug_SkipTutorials", {colX[1], top - 430}, theme::kAction));
    prefs->m_incrementMaxChars =
        engine::Ref<engine::ui::Button>(Action(view, "Debug_Increment", {colX[1], top - 540}, theme::kAction));

    // System information and the language cycler.
    auto* info = view->AddComponent<DebugSystemInfo>();
    Title(view, "Debug_SystemTitle", {colX[2], top});
    info->m_fps = engine::Ref<engine::ui::Text>(Line(view, "Fps", {colX[2], top - 60}));
    info->m_language = engine::Ref<engine::ui::Text>(Line(view, "Language", {colX[2], top - 110}));
    info->m_region = engine::Ref<engine::ui::Text>(Line(view, "Region", {colX[2], top - 160}));
    info->m_platform = engine::Ref<engine::ui::Text>(Line(view, "Platform", {colX[2], top - 210}));
    info->m_cycle = engine::Ref<engine::ui::Button>(Action(view, "Debug_Cycle", {colX[2], top - 320}, theme::kGo));

    panel->m_panels = {engine::Ref<DebugPanelObject>(log), engine::Ref<DebugPanelObject>(prefs),
                       engine::Ref<DebugPanelObject>(info)};
    view->SetActive(false);

    if (camera) {
      auto* mover = camera->AddComponent<TranslateRotateControler>();
      engine::Ref<DebugPanel> p(panel);
      mover->active = [p] { return p && p->shown(); };
    }
  });
  return panel;
}

}  // namespace diagnostics
