#include "editor_ui/EditorScreen.h"

#include "editor_ui/EditorPanels.h"
#include "editor_ui/UI_Emotion.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawables.h"
#include "input/Pointer.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "menu_ui/NavBehaviours.h"
#include "menu_ui/audio/UI_Audio.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/BackgroundData.h"
#include "scene/BackgroundManager.h"
#include "scene/CameraHandler.h"
#include "scene/CameraShake.h"
#include "scene/ContentData.h"
#include "scene/ContentTemplates.h"
#include "scene/MoveBoundary.h"
#include "scene/SceneAssetLibrary.h"
#include "scene/SceneObjectHandler.h"
#include "startup/config/Config.h"

using namespace engine;

namespace EditorScene {

ui::Text* Label(SceneObject* parent, const std::string& name, const std::string& key, const std::string& english, int size,
                Vec2 pos, Vec2 box, Color c) {
  ui::Text* t = ui::Build::Text(parent, name, english, size, c, pos, box);
  t->raycastTarget = false;
  if (LocalisationManager* lm = LocalisationManager::instance()) {
    if (auto asset = lm->GetSharedAsset(key)) {
      auto* f = t->object().AddComponent<LocalisedTextField>();
      f->m_text = t;
      f->m_asset = asset;
    }
  }
  return t;
}

void RegisterShared() {
  ui::RegisterUiAnimProperties();
  RegisterMenuNavBehaviours();
  RegisterEditorBehaviours();
  UI_Emotion::InstallChooser();
  UI_Emotion::s_defaultMenu = EditorPanels::EmoteMenuTemplate();
  UI_Emotion::s_defaultButton = EditorPanels::EmoteButtonTemplate();
  // The engine forgets templates when it is reset.
  if (!Engine::Get().FindTemplate(ContentTemplates::kSpawnParticles)) ContentTemplates::RegisterDefault();
}

EditorScreen BuildScreen(SceneObject& canvas, const EditorSceneOptions& options) {
  using namespace EditorPanels;
  EditorScreen s;
  s.canvas = &canvas;
  s.root = ui::Build::Stretched(&canvas, "EditorScreen");
  auto* screen = s.root->AddComponent<UI_SwitchableScreen>();
  s.handler = s.root->AddComponent<UI_GameScreenHandler>();
  s.handler->m_screen = screen;
  s.handler->m_panel = Animate(s.root, "screen_inout");
  // Drawing order: the later a panel is built, the more it covers.
  BuildRecordingLine(s);
  BuildBottomBar(s);
  BuildTopBar(s);
  BuildBackgroundPicker(s);
  BuildRecordPanel(s);
  BuildCountdown(s);
  BuildConfirmPopup(s);
  BuildReturnPopups(s);
  BuildStoryActions(s);
  BuildAddScenePopup(s);
  BuildFinishPopups(s);
  BuildMicPopup(s);
  BuildVideoPlayer(s);
  LinkExits(s, options);
  return s;
}

EditorScreen Build(const EditorSceneOptions& options) {
  auto& e = Engine::Get();
  SceneObject* cam = e.CreateObject("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, -10});
  auto* camera = cam->AddComponent<Camera>();
  camera->backgroundColor = theme::kStageSky;
  cam->AddComponent<CameraHandler>();
  cam->AddComponent<CameraShake>();

  SceneObject* sys = e.CreateObject("Systems");
  auto* cfg = sys->AddComponent<Config>();
  cfg->ApplySceneValues();
  auto* handler = sys->AddComponent<SceneObjectHandler>();
  handler->m_currentList = SceneAssetLibrary::LoadDefault();
  sys->AddComponent<UI_ScreenHandler>();

  SceneObject* audioObj = e.CreateObject("Audio");
  auto* audio = audioObj->AddComponent<UI_Audio>();
  auto* music = e.CreateObject("Music", audioObj)->AddComponent<AudioSource>();
  music->setLoop(true);
  audio->m_music = music;

  // Background layers behind the stage, and the collider the pointer hits there.
  SceneObject* bgRoot = e.CreateObject("Background");
  bgRoot->AddComponent<Animator>(AnimatorControllers::Get("background"));
  auto* bm = bgRoot->AddComponent<BackgroundManager>();
  bm->m_anim = bgRoot->GetComponent<Animator>();
  bm->m_library = BackgroundLibrary::FromContent(ContentData::LoadBackgrounds(ContentData::DefaultBackgroundsFile(), options.loadMusic));
  SceneObject* layers = e.CreateObject("Layers", bgRoot);
  layers->AddComponent<BackgroundHolder>();
  for (int i = 0; i < 4; ++i) {
    SceneObject* l = e.CreateObject("Layer" + std::to_string(i), layers);
    l->transform().setPosition({0, 0, 20.0f - static_cast<float>(i)});
    bm->m_bgElements.emplace_back(l->AddComponent<SpriteRenderer>());
  }
  SceneObject* collider = e.CreateObject("StageBackground");
  collider->transform().setPosition({0, 0, 11});
  collider->AddComponent<BoxCollider>(Vec2{40, 24});

  auto* pointer = sys->AddComponent<Pointer>();
  pointer->m_background = collider;

  SceneObject* recObj = e.CreateObject("Recorder");
  auto* recorder = recObj->AddComponent<RecordSequence>();
  recObj->AddComponent<SequenceAudio>();
  (void)recorder;
  auto* player = e.CreateObject("StoryPlayer")->AddComponent<RecordFullStory>();

  SceneObject* canvas = ui::Build::Canvas("EditorCanvas", ui::RenderMode::ScreenSpaceOverlay, nullptr, 0, 0.5f);
  ui::Build::EventSystem();
  // The stage area: the screen between the bars.
  SceneObject* panel = ui::Build::Stretched(canvas, "BoundaryPanel");
  auto* boundary = sys->AddComponent<MoveBoundary>();
  boundary->m_boundaryPanel = panel;
  if (auto* scaler = canvas->GetComponent<ui::CanvasScaler>())
    boundary->canvasScale = scaler->ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});

  EditorScreen s = BuildScreen(*canvas, options);
  player->m_player = s.handler->m_videoPlayer;
  // The whole-story player hands its ends back to the editor.
  {
    Ref<UI_GameScreenHandler> gs(s.handler);
    player->screens.completeStory = [gs] {
      if (gs) gs->CompleteStory();
    };
    player->screens.goToMyStories = [gs] {
      if (gs) gs->GoToMyStories();
    };
    player->screens.switchToHome = [gs] {
      if (gs) gs->CloseAndSwitch(gs->m_homePanel.get());
    };
  }
  ContentTemplates::BuildOutOfBoundsTriggers(*e.CreateObject("OutOfBounds"), {-8, -4.5f, 10}, {8, 4.5f, 10});
  return s;
}

}  // namespace EditorScene
