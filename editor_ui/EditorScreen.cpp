#include "editor_ui/EditorScreen.h"

#include "editor_ui/EditorPanels.h"
#include "editor_ui/UI_Emotion.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawables.h"
#include "input/DesktopGestures.h"
#include "input/Pointer.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedLayout.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/StoreText.h"
#include "menu_ui/NavBehaviours.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/BackgroundData.h"
#include "scene/BackgroundManager.h"
#include "scene/CameraHandler.h"
#include "scene/CameraShake.h"
#include "scene/ContentData.h"
#include "scene/ContentTemplates.h"
#include "scene/MoveBoundary.h"
#include "scene/SceneAssetLibrary.h"
#include "startup/config/Config.h"
#include "story/StoryDataManager.h"

using namespace engine;

namespace editor_ui::editor_scene {

ui::Text* Label(SceneObject* parent, const std::string& name, const std::string& key, int size, Vec2 pos, Vec2 box,
                Color c) {
  ui::Text* t = ui::Build::Text(parent, name, "", size, c, pos, box);
  t->raycastTarget = false;
  localisation::ShowStoreText(t, key);
  return t;
}

namespace {
// The answers of every popup trade sides in Arabic: the first answer is read first.
void MirrorPopupAnswers(SceneObject& root) {
  for (auto* rt : root.GetComponentsInChildren<ui::RectTransform>(true)) {
    if (rt->object().name() != "Panel_Content") continue;
    std::vector<Ref<SceneObject>> answers;
    for (int i = 0; i < rt->transform().childCount(); ++i) {
      SceneObject& child = rt->transform().GetChild(i)->object();
      if (child.GetComponent<ui::Button>()) answers.emplace_back(&child);
    }
    if (answers.size() >= 2) rt->object().AddComponent<LocalisedMirror>()->m_mirrored = std::move(answers);
  }
}
}  // namespace

void RegisterShared() {
  ui::RegisterUiAnimProperties();
  RegisterMenuNavBehaviours();
  RegisterEditorBehaviours();
  UI_Emotion::InstallChooser();
  UI_Emotion::s_defaultMenu = editor_ui::panels::EmoteMenuTemplate();
  UI_Emotion::s_defaultButton = editor_ui::panels::EmoteButtonTemplate();
  // The engine forgets templates when it is reset.
  if (!Engine::Get().FindTemplate(scene::content_templates::kSpawnParticles))
    scene::content_templates::RegisterDefault();
}

EditorScreen BuildScreen(SceneObject& canvas, const EditorSceneOptions& options) {
  using namespace editor_ui::panels;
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
  BuildTopNavigation(s);
  BuildRecordPanel(s);
  BuildCountdown(s);
  BuildConfirmPopup(s);
  BuildStoryActions(s);
  BuildAddScenePopup(s);
  BuildFinishPopups(s);
  // Leaving and quitting can be asked over any other question: they cover them all.
  BuildReturnPopups(s);
  BuildMicPopup(s);
  BuildNoRoomPopup(s);
  BuildVideoPlayer(s);
  LinkExits(s, options);
  MirrorPopupAnswers(*s.root);
  return s;
}

namespace {
// The stage in world units: the camera looks at it from the front, the background layers
// lie behind it and the pointer's collider between them.
constexpr float kCameraZ = -10;
constexpr int kBackgroundLayers = 4;
constexpr float kBackLayerZ = 20;  // each layer one unit nearer than the one before
constexpr float kBackgroundColliderZ = 11;
constexpr Vec2 kBackgroundColliderSize{40, 24};
constexpr Vec3 kStageMin{-8, -4.5f, 10};
constexpr Vec3 kStageMax{8, 4.5f, 10};

void BuildCamera() {
  SceneObject* cam = Engine::Get().CreateObject("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, kCameraZ});
  auto* camera = cam->AddComponent<Camera>();
  camera->backgroundColor = theme::kStageSky;
  cam->AddComponent<CameraHandler>();
  cam->AddComponent<CameraShake>();
}

// The object holding the scene-wide components: settings, the asset handler, screens.
SceneObject* BuildSystems() {
  SceneObject* sys = Engine::Get().CreateObject("Systems");
  auto* cfg = sys->AddComponent<Config>();
  cfg->ApplySceneValues();
  // The story slots on disk follow the configured number of stories.
  StoryDataManager::s_configMaxStories = cfg->m_maxStories;
  auto* handler = sys->AddComponent<SceneObjectHandler>();
  handler->m_currentList = SceneAssetLibrary::LoadDefault();
  sys->AddComponent<UI_ScreenHandler>();
  return sys;
}

// All the app's sound plays through one group, so sound off silences music, clicks and
// voices alike; the ducked music volume follows the configuration.
void BuildAudio() {
  auto& e = Engine::Get();
  SceneObject* audioObj = e.CreateObject("Audio");
  auto* audio = audioObj->AddComponent<UI_Audio>();
  audio->m_mixer = UI_Audio::InterfaceGroup();
  auto* music = e.CreateObject("Music", audioObj)->AddComponent<AudioSource>();
  music->setLoop(true);
  music->setOutputAudioMixerGroup(audio->m_mixer);
  audio->m_music = music;
  UI_Audio::SetDuckedVolumeSource([] {
    Config* c = Config::instance();
    return c ? c->m_duckedMusicVolume : UI_Audio::kDefaultDuckedMusicVolume;
  });
}

// The puff shown where an asset is dropped on the bin.
ParticleSystem* BuildDeleteEffect() {
  SceneObject* o = Engine::Get().CreateObject("AssetDeleteEffect");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->looping = false;
  ps->rateOverTime = 0;
  ps->bursts = {{0, 18}};
  ps->duration = 0.2f;
  ps->startSpeedMin = 2.0f;
  ps->startSpeedMax = 4.5f;
  ps->startSizeMin = 0.25f;
  ps->startSizeMax = 0.5f;
  ps->startLifetimeMin = 0.4f;
  ps->startLifetimeMax = 0.8f;
  ps->spreadAngle = 180;
  ps->sizeOverLifetimeEnd = 0.3f;
  ps->colorOverLifetime = Gradient::TwoColors(Color::white(), {1, 1, 1, 0});
  ps->texture = Textures::Load("art/effects/particles/spark.png");
  ps->sortingOrder = 7;
  return ps;
}

// Background layers behind the stage; returns the collider the pointer hits there.
SceneObject* BuildBackground(const EditorSceneOptions& options) {
  auto& e = Engine::Get();
  SceneObject* bgRoot = e.CreateObject("Background");
  bgRoot->AddComponent<Animator>(AnimatorControllers::Get("background"));
  auto* bm = bgRoot->AddComponent<BackgroundManager>();
  bm->m_anim = bgRoot->GetComponent<Animator>();
  // Layers and music are decoded when a background is shown, not here.
  bm->m_library = BackgroundLibrary::FromContent(
      scene::content_data::LoadBackgrounds(scene::content_data::DefaultBackgroundsFile(), false, false),
      options.loadMusic);
  SceneObject* layers = e.CreateObject("Layers", bgRoot);
  layers->AddComponent<BackgroundHolder>();
  layers->AddComponent<BackgroundCover>();
  for (int i = 0; i < kBackgroundLayers; ++i) {
    SceneObject* l = e.CreateObject("Layer" + std::to_string(i), layers);
    l->transform().setPosition({0, 0, kBackLayerZ - static_cast<float>(i)});
    bm->m_bgElements.emplace_back(l->AddComponent<SpriteRenderer>());
  }
  SceneObject* collider = e.CreateObject("StageBackground");
  collider->transform().setPosition({0, 0, kBackgroundColliderZ});
  collider->AddComponent<BoxCollider>(kBackgroundColliderSize);
  return collider;
}

// The scene recorder and the whole-story player.
RecordFullStory* BuildRecorders() {
  auto& e = Engine::Get();
  SceneObject* recObj = e.CreateObject("Recorder");
  recObj->AddComponent<RecordSequence>();
  auto* voice = recObj->AddComponent<SequenceAudio>();
  voice->audioSource = recObj->AddComponent<AudioSource>();
  if (UI_Audio* audio = UI_Audio::instance()) voice->audioSource->setOutputAudioMixerGroup(audio->m_mixer);
  return e.CreateObject("StoryPlayer")->AddComponent<RecordFullStory>();
}

// The editor's canvas, and the stage area between the bars that bounds dragging.
SceneObject* BuildCanvas(SceneObject* sys) {
  SceneObject* canvas = ui::Build::Canvas("EditorCanvas", ui::RenderMode::ScreenSpaceOverlay, nullptr, 0, 0.5f);
  ui::Build::EventSystem();
  SceneObject* panel = ui::Build::Stretched(canvas, "BoundaryPanel");
  auto* boundary = sys->AddComponent<MoveBoundary>();
  boundary->m_boundaryPanel = panel;
  if (auto* scaler = canvas->GetComponent<ui::CanvasScaler>())
    boundary->canvasScale =
        scaler->ScaleFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
  return canvas;
}

// The whole-story player hands its ends back to the editor.
void HandBackStoryEnds(RecordFullStory* player, UI_GameScreenHandler* handler) {
  player->sequencePlayer = handler->m_videoPlayer;
  Ref<UI_GameScreenHandler> gs(handler);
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
// The stage's parts reach the editor's bars through hooks: selection grows the bin, a drag
// puts the filter menu away, a scene playing back hides the editor's controls.
void LinkStageToEditor(const EditorScreen& s) {
  if (SceneObjectHandler* h = SceneObjectHandler::instance(); h && s.bottom) {
    Ref<UI_GSBottomBar> bar(s.bottom);
    h->binAnim = [bar](bool big) {
      if (bar) bar->SetBinAnim(big);
    };
    h->filterOut = [bar] {
      if (bar) bar->AnimFilterOut();
    };
  }
  if (RecordSequence* rs = RecordSequence::instance()) {
    Ref<UI_GameScreenHandler> gs(s.handler);
    rs->hideEditorUI = [gs] {
      if (gs) gs->HideAllUI();
    };
  }
}
}  // namespace

EditorScreen Build(const EditorSceneOptions& options) {
  BuildCamera();
  SceneObject* sys = BuildSystems();
  BuildAudio();
  SceneObject* collider = BuildBackground(options);
  auto* pointer = sys->AddComponent<Pointer>();
  pointer->m_background = collider;
  pointer->m_assetDelete = BuildDeleteEffect();
  sys->AddComponent<DesktopGestures>();
  RecordFullStory* player = BuildRecorders();
  SceneObject* canvas = BuildCanvas(sys);
  EditorScreen s = BuildScreen(*canvas, options);
  HandBackStoryEnds(player, s.handler);
  LinkStageToEditor(s);
  // The window's close button asks first while a story is being made.
  Ref<UI_GameScreenHandler> gs(s.handler);
  Engine::Get().SetCloseHandler([gs] { return !gs || gs->OnCloseRequested(); });
  scene::content_templates::BuildOutOfBoundsTriggers(*Engine::Get().CreateObject("OutOfBounds"), kStageMin, kStageMax);
  return s;
}

}  // namespace editor_ui::editor_scene
