#include "editor_ui/EditorScreen.h"

#include "editor_ui/UI_EditorPopups.h"
#include "editor_ui/UI_Emotion.h"
#include "editor_ui/UI_GSBackgroundHandler.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GSRecordingLine.h"
#include "editor_ui/UI_GSTopBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawables.h"
#include "engine/ui/UiSprites.h"
#include "input/Pointer.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "menu_ui/ButtonEX.h"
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
#include "scene/ImageSequencePlayer.h"
#include "scene/MoveBoundary.h"
#include "scene/SceneAssetLibrary.h"
#include "recording/SceneObjectHandler.h"
#include "startup/config/Config.h"

using namespace engine;

namespace {
const Color kPanel{1, 0.98f, 0.93f, 0.97f};
const Color kBar{0.27f, 0.2f, 0.45f, 0.92f};
const Color kGo{0.2f, 0.7f, 0.35f, 1};
const Color kStop{0.9f, 0.25f, 0.25f, 1};
const Color kBlue{0.25f, 0.55f, 0.95f, 1};
const Color kAmber{0.98f, 0.7f, 0.2f, 1};

ControllerPtr controller(const char* name) { return AnimatorControllers::Get(name); }

Animator* animate(SceneObject* o, const char* name) {
  if (!o->GetComponent<ui::CanvasGroup>()) o->AddComponent<ui::CanvasGroup>();
  return o->AddComponent<Animator>(controller(name));
}

// A labelled button: the label from the localisation store, the click sound of ButtonEX.
ui::Button* Btn(SceneObject* parent, const std::string& name, const std::string& key, const std::string& english,
                Vec2 pos, Vec2 size, Color bg = kBlue, int font = 44) {
  ui::Button* b = ui::Build::Button(parent, name, nullptr, pos, size, bg);
  EditorScene::Label(&b->object(), "Label", key, english, font, {0, 0}, size - Vec2{16, 8}, Color::white());
  b->object().AddComponent<ButtonEX>();
  return b;
}

// A popup panel: dimmed full-screen blocker with a card; opens and closes with popup_inout.
UI_SwitchableScreen* Popup(SceneObject* parent, const std::string& name, Vec2 card, SceneObject** cardOut,
                           const char* anim = "popup_inout") {
  SceneObject* p = ui::Build::Stretched(parent, name);
  ui::Build::Image(p, "Blocker", ui::UiSprites::RoundedRect(), {0, 0, 0, 0.35f}, {0, 0}, {4000, 3000});
  SceneObject* area = ui::Build::Node(p, "Panel_Popup_Area", {0, 0}, card);
  ui::Build::Image(area, "Card", ui::UiSprites::RoundedRect(), kPanel, {0, 0}, card, ui::Image::Type::Sliced);
  SceneObject* content = ui::Build::Node(area, "Panel_Content", {0, 0}, card);
  animate(p, anim);
  auto* s = p->AddComponent<UI_SwitchableScreen>();
  *cardOut = content;
  p->SetActive(false);
  return s;
}

SceneObject* Standin(SceneObject* parent, const std::string& name) {
  SceneObject* o = ui::Build::Stretched(parent, name);
  o->AddComponent<UI_SwitchableScreen>();
  o->SetActive(false);
  return o;
}

// One asset button of the bar: background, icon (first child, the part that shrinks at the
// ends of the bar), click sound, pop-in, limits.
Template AssetButtonTemplate() {
  return Template{"editor_asset_button", [](SceneObject& root) {
                    auto* rt = root.AddComponent<ui::RectTransform>();
                    rt->sizeDelta = {170, 170};
                    SceneObject* inner = Engine::Get().CreateObject("Inner", &root);
                    auto* irt = inner->AddComponent<ui::RectTransform>();
                    irt->Stretch();
                    auto* bg = inner->AddComponent<ui::Image>();
                    bg->sprite = ui::UiSprites::RoundedRect();
                    bg->type = ui::Image::Type::Sliced;
                    bg->color = {1, 1, 1, 0.95f};
                    ui::Image* icon = ui::Build::Image(inner, "Icon", nullptr, Color::white(), {0, 0}, {140, 140});
                    icon->preserveAspect = true;
                    icon->raycastTarget = false;
                    auto* btn = root.AddComponent<ui::Button>();
                    btn->targetGraphic = bg;
                    root.AddComponent<ButtonEX>()->m_usesTimer = false;
                    auto* le = root.AddComponent<ui::LayoutElement>();
                    le->minWidth = 170;
                    le->minHeight = 170;
                    root.AddComponent<AssetBarScaleElement>();
                    auto* add = root.AddComponent<UI_AssetAddButton>();
                    add->m_iconSlot = icon;
                    add->m_button = btn;
                  }};
}

Template SceneButtonTemplate() {
  return Template{"editor_scene_button", [](SceneObject& root) {
                    auto* rt = root.AddComponent<ui::RectTransform>();
                    rt->sizeDelta = {230, 150};
                    auto* le = root.AddComponent<ui::LayoutElement>();
                    le->minWidth = 230;
                    le->minHeight = 150;
                    SceneObject* border = ui::Build::Node(&root, "Border", {0, 0}, {236, 156});
                    auto* bimg = border->AddComponent<ui::Image>();
                    bimg->sprite = ui::UiSprites::Frame();
                    bimg->type = ui::Image::Type::Sliced;
                    bimg->color = kAmber;
                    bimg->raycastTarget = false;
                    ui::Image* pic = ui::Build::Image(&root, "Picture", ui::UiSprites::RoundedRect(), Color::white(), {0, 0},
                                                      {220, 140});
                    auto* btn = root.AddComponent<ui::Button>();
                    btn->targetGraphic = pic;
                    root.AddComponent<ButtonEX>()->m_usesTimer = false;
                    root.AddComponent<Animator>(controller("editor_scene_button"));
                    auto* s = root.AddComponent<UI_SequenceSelectionButton>();
                    s->btn = btn;
                    s->image = pic;
                    s->borderMask = border;
                    // The menu under the button: play, edit, delete.
                    SceneObject* menu = ui::Build::Node(&root, "Rollout", {0, -250}, {230, 330});
                    ui::Build::Image(menu, "Card", ui::UiSprites::RoundedRect(), kPanel, {0, 0}, {230, 330},
                                     ui::Image::Type::Sliced);
                    auto* ro = menu->AddComponent<UI_SequenceSelectionRollout>();
                    ro->m_playback = Btn(menu, "Play", "Editor_ScenePlay", "Play", {0, 100}, {200, 95}, kGo, 36);
                    ro->m_edit = Btn(menu, "Edit", "Editor_SceneEdit", "Edit", {0, 0}, {200, 95}, kBlue, 36);
                    ro->m_delete = Btn(menu, "Delete", "Editor_SceneDelete", "Delete", {0, -100}, {200, 95}, kStop, 36);
                    menu->AddComponent<Animator>(controller("editor_slide"));
                    ro->m_anim = menu->GetComponent<Animator>();
                    s->m_rollout = ro;
                  }};
}

Template AddButtonTemplate() {
  return Template{"editor_add_scene_button", [](SceneObject& root) {
                    auto* rt = root.AddComponent<ui::RectTransform>();
                    rt->sizeDelta = {150, 150};
                    auto* le = root.AddComponent<ui::LayoutElement>();
                    le->minWidth = 150;
                    le->minHeight = 150;
                    auto* img = root.AddComponent<ui::Image>();
                    img->sprite = ui::UiSprites::RoundedRect();
                    img->type = ui::Image::Type::Sliced;
                    img->color = kGo;
                    root.AddComponent<ui::Button>();
                    root.AddComponent<ButtonEX>();
                    ui::Build::Text(&root, "Plus", "+", 110, Color::white(), {0, 6}, {150, 150});
                    root.AddComponent<UI_SequenceAddButton>();
                  }};
}

// The face chooser: a world-space card beside the character with a row of faces.
Template EmoteMenuTemplate() {
  return Template{"editor_emote_menu", [](SceneObject& root) {
                    auto* c = root.AddComponent<ui::Canvas>();
                    c->renderMode = ui::RenderMode::WorldSpace;
                    c->sortingOrder = 5;
                    auto* rt = root.GetComponent<ui::RectTransform>();
                    if (!rt) rt = root.AddComponent<ui::RectTransform>();
                    rt->sizeDelta = {260, 520};
                    root.transform().setLocalScale({0.006f, 0.006f, 0.006f});
                    ui::Build::Image(&root, "Card", ui::UiSprites::RoundedRect(), kPanel, {0, 0}, {260, 520},
                                     ui::Image::Type::Sliced);
                    SceneObject* content = ui::Build::Node(&root, "Content", {0, 0}, {240, 500});
                    auto* v = content->AddComponent<ui::VerticalLayoutGroup>();
                    v->spacing = 10;
                    v->childForceExpandHeight = false;
                    v->childControlHeight = false;
                    v->childControlWidth = false;
                  }};
}

Template EmoteButtonTemplate() {
  return Template{"editor_emote_button", [](SceneObject& root) {
                    auto* rt = root.AddComponent<ui::RectTransform>();
                    rt->sizeDelta = {160, 160};
                    auto* img = root.AddComponent<ui::Image>();
                    img->sprite = ui::UiSprites::Knob();
                    img->color = {1, 1, 1, 1};
                    root.AddComponent<ui::Button>();
                    root.AddComponent<ButtonEX>()->m_usesTimer = false;
                    ui::Image* icon = ui::Build::Image(&root, "Face", nullptr, Color::white(), {0, 0}, {130, 130});
                    icon->preserveAspect = true;
                    icon->raycastTarget = false;
                    root.AddComponent<UI_EmoteButton>()->m_icon = icon;
                  }};
}
}  // namespace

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
  UI_Emotion::s_defaultMenu = EmoteMenuTemplate();
  UI_Emotion::s_defaultButton = EmoteButtonTemplate();
  // The engine forgets templates when it is reset.
  if (!Engine::Get().FindTemplate(ContentTemplates::kSpawnParticles)) ContentTemplates::RegisterDefault();
}

EditorScreen BuildScreen(SceneObject& canvas, const EditorSceneOptions& options) {
  EditorScreen s;
  s.canvas = &canvas;
  auto& e = Engine::Get();
  SceneObject* root = ui::Build::Stretched(&canvas, "EditorScreen");
  s.root = root;
  auto* screen = root->AddComponent<UI_SwitchableScreen>();
  auto* gs = root->AddComponent<UI_GameScreenHandler>();
  s.handler = gs;
  gs->m_screen = screen;
  gs->m_panel = animate(root, "screen_inout");

  // Recording border and line: under everything else.
  SceneObject* lineObj = ui::Build::Stretched(root, "RecordingLine");
  auto* line = lineObj->AddComponent<UI_GSRecordingLine>();
  SceneObject* border = ui::Build::Stretched(lineObj, "Border");
  auto* frame = border->AddComponent<ui::Image>();
  frame->sprite = ui::UiSprites::Frame();
  frame->type = ui::Image::Type::Sliced;
  frame->color = kStop;
  frame->raycastTarget = false;
  line->m_recordingBorder = border;
  // Left of the stop button, which sits in the top-right corner while recording.
  SceneObject* bar = ui::Build::Node(lineObj, "Line", {-130, -40}, {1200, 28}, {0.5f, 1});
  ui::Build::Image(bar, "Track", ui::UiSprites::RoundedRect(), {1, 1, 1, 0.5f}, {0, 0}, {1200, 28})->raycastTarget = false;
  ui::Image* fill = ui::Build::Image(bar, "Fill", ui::UiSprites::RoundedRect(), kStop, {0, 0}, {1200, 28});
  fill->type = ui::Image::Type::Filled;
  fill->fillMethod = ui::Image::FillMethod::Horizontal;
  fill->raycastTarget = false;
  line->m_image = fill;
  line->m_line = bar;
  line->m_recordingIcon = &ui::Build::Image(lineObj, "RecIcon", ui::UiSprites::Knob(), kStop, {-780, -40}, {56, 56})->object();
  line->m_voiceIcon = &ui::Build::Image(lineObj, "VoiceIcon", ui::UiSprites::Icon(3, kAmber), Color::white(), {520, -40},
                                        {56, 56})->object();
  line->m_recordingIcon->GetComponent<ui::RectTransform>()->anchorMin = line->m_recordingIcon->GetComponent<ui::RectTransform>()->anchorMax = {0.5f, 1};
  line->m_voiceIcon->GetComponent<ui::RectTransform>()->anchorMin = line->m_voiceIcon->GetComponent<ui::RectTransform>()->anchorMax = {0.5f, 1};
  gs->m_recordLine = line;
  s.line = line;

  // Bottom bar: filter, scrolling assets, bin, complete.
  SceneObject* bottomObj = ui::Build::Node(root, "BottomBar", {0, 115}, {0, 230}, {0.5f, 0});
  {
    auto* brt = bottomObj->GetComponent<ui::RectTransform>();
    brt->anchorMin = {0, 0};
    brt->anchorMax = {1, 0};
    brt->sizeDelta = {0, 230};
  }
  ui::Build::Image(bottomObj, "Back", ui::UiSprites::RoundedRect(), kBar, {0, 0}, {4000, 230}, ui::Image::Type::Sliced);
  auto* bottom = bottomObj->AddComponent<UI_GSBottomBar>();
  bottom->m_panel = animate(bottomObj, "editor_bottom_bar");
  bottom->m_bar = bottomObj->GetComponent<ui::CanvasGroup>();
  auto edge = [](SceneObject* o, float anchorX) {
    auto* r = o->GetComponent<ui::RectTransform>();
    r->anchorMin = r->anchorMax = {anchorX, 0.5f};
  };
  bottom->m_filterButton = Btn(bottomObj, "Filter", "Editor_Filter", "Assets", {110, 0}, {180, 180}, kAmber, 40);
  edge(&bottom->m_filterButton->object(), 0);
  // The complete button stays when the bar goes (the background step uses it too).
  bottom->m_completeButton = Btn(root, "Complete", "Editor_Next", "Next", {-110, 115}, {180, 180}, kGo, 44);
  {
    auto* r = bottom->m_completeButton->GetComponent<ui::RectTransform>();
    r->anchorMin = r->anchorMax = {1, 0};
  }
  bottom->m_completeButton->object().AddComponent<Animator>(controller("button"));
  bottom->m_binButton = Btn(bottomObj, "Bin", "Editor_Bin", "Bin", {-310, 0}, {180, 180}, kStop, 44);
  edge(&bottom->m_binButton->object(), 1);
  {
    SceneObject* binObj = &bottom->m_binButton->object();
    auto* bin = binObj->AddComponent<UI_GSBinDragHandler>();
    bin->m_bg = binObj->GetComponent<ui::Image>();
    bin->m_anim = binObj->AddComponent<Animator>(controller("editor_bin"));
  }
  bottom->m_recordingIcon = &ui::Build::Image(bottomObj, "RecordingIcon", ui::UiSprites::Knob(), kStop, {0, 140}, {60, 60})->object();
  ui::ScrollRect* scroll = ui::Build::ScrollView(bottomObj, "Assets", {-100, 0}, {1300, 200}, true, false, true);
  {
    auto* srt = scroll->GetComponent<ui::RectTransform>();
    srt->anchorMin = {0, 0.5f};
    srt->anchorMax = {1, 0.5f};
    srt->sizeDelta = {-620, 200};
    srt->anchoredPosition = {-100, 0};
  }
  bottom->m_bottomScroll = scroll;
  SceneObject* holder = &scroll->content->object();
  auto* hl = holder->AddComponent<ui::HorizontalLayoutGroup>();
  hl->spacing = 20;
  hl->childForceExpandWidth = false;
  hl->childControlWidth = true;
  hl->childControlHeight = false;
  bottom->m_holder = holder;
  bottom->m_buttonTemplate = AssetButtonTemplate();
  {
    auto* scaler = scroll->object().AddComponent<AssetBarScaler>();
    scaler->m_bar = bottom;
    scaler->leftPosition = ui::Build::Node(&scroll->object(), "LeftEnd", {-640, 0}, {2, 2}, {0, 0.5f});
    scaler->rightPosition = ui::Build::Node(&scroll->object(), "RightEnd", {640, 0}, {2, 2}, {1, 0.5f});
  }
  // Filter menu above the filter button.
  SceneObject* menu = ui::Build::Node(bottomObj, "FilterMenu", {220, 420}, {400, 620}, {0, 0.5f});
  ui::Build::Image(menu, "Card", ui::UiSprites::RoundedRect(), kPanel, {0, 0}, {400, 620}, ui::Image::Type::Sliced);
  menu->GetComponent<ui::RectTransform>()->pivot = {0.5f, 0};
  menu->GetComponent<ui::RectTransform>()->anchoredPosition = {220, 110};
  bottom->m_filterPopup = menu->AddComponent<Animator>(controller("editor_slide"));
  struct Tab {
    int type;
    const char* key;
    const char* english;
  };
  const Tab tabs[] = {{1, "Editor_TabCharacters", "Characters"}, {0, "Editor_TabProps", "Props"},
                      {2, "Editor_TabEffects", "Effects"}, {4, "Editor_TabBackgrounds", "Backgrounds"}};
  for (int i = 0; i < 4; ++i) {
    ui::Button* b = Btn(menu, tabs[i].english, tabs[i].key, tabs[i].english, {0, 530.0f - 145.0f * i}, {360, 130}, kBlue, 40);
    const int type = tabs[i].type;
    b->onClick.Add([bottom, type] { bottom->Filter(type); });
    s.filterTabs[type] = b;
    ui::Image* img = b->object().GetComponent<ui::Image>();
    if (type == 0) bottom->m_props = img;
    if (type == 1) bottom->m_characters = img;
    if (type == 2) bottom->m_effects = img;
    if (type == 4) bottom->m_backgrounds = img;
  }
  menu->GetComponent<ui::RectTransform>()->sizeDelta = {400, 620};
  menu->transform().setLocalScale({1, 0, 1});
  gs->m_bottomBarHandler = bottom;
  s.bottom = bottom;

  // Top bar: back, scene buttons, add, stop, home, help.
  SceneObject* topObj = ui::Build::Node(root, "TopBar", {0, -110}, {0, 220}, {0.5f, 1});
  {
    auto* trt = topObj->GetComponent<ui::RectTransform>();
    trt->anchorMin = {0, 1};
    trt->anchorMax = {1, 1};
    trt->sizeDelta = {0, 220};
  }
  ui::Build::Image(topObj, "Back", ui::UiSprites::RoundedRect(), kBar, {0, 0}, {4000, 220}, ui::Image::Type::Sliced);
  auto* top = topObj->AddComponent<UI_GSTopBar>();
  top->m_panel = animate(topObj, "editor_bar");
  top->m_backButton = Btn(topObj, "BackButton", "Editor_Back", "Back", {110, 0}, {170, 170}, kAmber, 40);
  edge(&top->m_backButton->object(), 0);
  top->m_homeButton = Btn(topObj, "HomeButton", "Editor_Home", "Home", {-110, 0}, {170, 170}, kBlue, 40);
  edge(&top->m_homeButton->object(), 1);
  top->m_backStories = Btn(topObj, "StoriesButton", "Editor_MyStories", "Stories", {-300, 0}, {170, 170}, kBlue, 36);
  edge(&top->m_backStories->object(), 1);
  top->m_helpButton = Btn(topObj, "HelpButton", "Editor_Help", "Help", {-490, 0}, {170, 170}, kBlue, 40);
  edge(&top->m_helpButton->object(), 1);
  SceneObject* sceneRow = ui::Build::Node(topObj, "Scenes", {-60, 0}, {1000, 170});
  auto* shl = sceneRow->AddComponent<ui::HorizontalLayoutGroup>();
  shl->spacing = 24;
  shl->childForceExpandWidth = false;
  shl->childControlWidth = false;
  shl->childControlHeight = false;
  top->holder = sceneRow;
  top->buttonTemplate = SceneButtonTemplate();
  top->m_placeholder = AddButtonTemplate();
  gs->m_topBarHandler = top;
  s.top = top;
  // The stop button lives outside the bar: it shows while the bar is hidden for recording.
  top->m_recordButton = Btn(root, "StopButton", "Editor_Stop", "Stop", {-120, -120}, {180, 180}, kStop, 44);
  {
    auto* r = top->m_recordButton->GetComponent<ui::RectTransform>();
    r->anchorMin = r->anchorMax = {1, 1};
  }

  // Background picker.
  SceneObject* pickerHost = ui::Build::Stretched(root, "BackgroundPicker");
  auto* picker = pickerHost->AddComponent<UI_GSBackgroundHandler>();
  SceneObject* view = ui::Build::Stretched(pickerHost, "View");
  ui::Build::Image(view, "Dim", ui::UiSprites::RoundedRect(), {0, 0, 0, 0.2f}, {0, 0}, {4000, 3000})->raycastTarget = false;
  Label(view, "Title", "Editor_PickBackground", "Pick a background", 80, {0, 380}, {1400, 120}, Color::white());
  SceneObject* bgHolder = ui::Build::Node(view, "Holder", {0, 60}, {1600, 420});
  auto* bhl = bgHolder->AddComponent<ui::HorizontalLayoutGroup>();
  bhl->spacing = 30;
  bhl->childForceExpandWidth = false;
  bhl->childControlWidth = false;
  bhl->childControlHeight = false;
  picker->m_view = view;
  picker->m_holder = bgHolder;
  s.pickerAccept = Btn(view, "Accept", "Editor_Accept", "OK", {0, -330}, {320, 160}, kGo, 56);
  picker->m_acceptAndClose = s.pickerAccept;
  picker->m_button = UI_GSBackgroundHandler::DefaultButtonTemplate(ui::UiSprites::Frame(), ui::UiSprites::Frame());
  if (BackgroundManager* bm = BackgroundManager::instance()) picker->m_library = bm->m_library;
  gs->m_bgHandler = picker;
  s.picker = picker;

  SceneObject* card = nullptr;
  // Record popup.
  UI_SwitchableScreen* rec = Popup(root, "RecordPopup", {900, 560}, &card, "editor_record_popup");
  Label(card, "Title", "Editor_ReadyToRecord", "Ready to record?", 64, {0, 170}, {820, 120});
  Label(card, "Hint", "Editor_RecordHint", "Move your characters and tell your story", 40, {0, 60}, {820, 90});
  s.recordStart = Btn(card, "Record", "Editor_Record", "Record", {0, -140}, {360, 170}, kStop, 60);
  {
    Animator* recAnim = rec->object().GetComponent<Animator>();
    s.recordStart->onClick.Add([recAnim] {
      if (recAnim) recAnim->SetTrigger("Start");
    });
  }
  gs->m_recordPopup = rec;

  // Countdown overlay.
  SceneObject* cd = ui::Build::Stretched(root, "Countdown");
  ui::Text* digits = ui::Build::Text(cd, "Digits", "3", 300, Color::white(), {0, 0}, {600, 400});
  digits->raycastTarget = false;
  gs->m_countDownAnim = animate(cd, "editor_countdown");
  cd->GetComponent<ui::CanvasGroup>()->blocksRaycasts = false;
  {
    struct CountdownDigits : Component {
      Ref<Animator> anim;
      Ref<ui::Text> text;
      void Update() override {
        if (!anim || !text) return;
        const std::string st = anim->currentStateName();
        text->text = st == "Three" ? "3" : st == "Two" ? "2" : st == "One" ? "1" : "";
      }
    };
    auto* cdd = cd->AddComponent<CountdownDigits>();
    cdd->anim = gs->m_countDownAnim.get();
    cdd->text = digits;
  }
  s.countdown = cd;

  // Confirm popup after a recording's replay.
  UI_SwitchableScreen* confirm = Popup(root, "ConfirmPopup", {1200, 560}, &card);
  Label(card, "Title", "Editor_ConfirmTitle", "How was your scene?", 64, {0, 170}, {1100, 120});
  auto* cp = confirm->object().AddComponent<UI_ConfirmPopup>();
  cp->m_playScene = s.confirmPlay = Btn(card, "PlayAgain", "Editor_PlayAgain", "Watch again", {-380, -80}, {330, 180}, kBlue, 44);
  cp->m_continue = s.confirmContinue = Btn(card, "Continue", "Editor_Keep", "Keep it", {0, -80}, {330, 180}, kGo, 44);
  cp->m_deleteScene = s.confirmThrowAway = Btn(card, "ThrowAway", "Editor_ThrowAway", "Try again", {380, -80}, {330, 180}, kStop, 44);
  gs->m_confirmPopup = confirm;

  // Return popup and its are-you-sure twin.
  auto returnPopup = [&](const std::string& name, const char* key, const char* english, ui::Button** confirmOut) {
    UI_SwitchableScreen* p = Popup(root, name, {1000, 500}, &card);
    Label(card, "Title", key, english, 56, {0, 130}, {900, 160});
    auto* r = p->object().AddComponent<UI_ReturnHomePopup>();
    r->m_handler = gs;
    r->m_confirm = Btn(card, "Confirm", "Editor_Yes", "Yes", {-220, -120}, {320, 170}, kStop, 52);
    ui::Button* cancel = Btn(card, "Cancel", "Editor_No", "No", {220, -120}, {320, 170}, kBlue, 52);
    cancel->onClick.Add([p] { p->Close(); });
    *confirmOut = r->m_confirm.get();
    return p;
  };
  gs->m_returnPopup = returnPopup("ReturnPopup", "Editor_LeaveStory", "Leave your story?", &s.returnConfirm);
  gs->m_areyousurePopup = returnPopup("AreYouSurePopup", "Editor_ThrowAwaySure", "Throw this scene away?", &s.sureConfirm);

  // Story actions: add a scene or finish.
  SceneObject* finishObj = ui::Build::Stretched(root, "AddFinishPopup");
  animate(finishObj, "popup_inout");
  finishObj->AddComponent<UI_SwitchableScreen>();
  auto* fp = finishObj->AddComponent<UI_FinishStoryPopup>();
  {
    SceneObject* preview = ui::Build::Node(finishObj, "Preview", {0, -20}, {960, 540});
    ui::Build::Image(preview, "Frame", ui::UiSprites::RoundedRect(), Color::white(), {0, 0}, {980, 560}, ui::Image::Type::Sliced);
    SceneObject* raw = ui::Build::Node(preview, "Snapshot", {0, 0}, {960, 540});
    auto* ri = raw->AddComponent<ui::RawImage>();
    ri->raycastTarget = false;
    preview->AddComponent<Animator>(controller("editor_preview"));
    preview->AddComponent<UI_StoryActionScreenPreview>()->m_image = ri;
    preview->SetActive(false);
    fp->m_previewImage = preview;
    fp->m_continueButton = s.finishContinue =
        Btn(finishObj, "Continue", "Editor_FinishStory", "Finish story", {0, -400}, {420, 170}, kGo, 52);
    fp->m_continueButton->GetComponent<ui::RectTransform>()->anchoredPosition = {0, -400};
  }
  finishObj->SetActive(false);
  gs->m_addFinishPopup = finishObj;
  top->m_storyActionsScreen = fp;
  s.finish = fp;

  // The add-scene offer after a scene was kept.
  UI_SwitchableScreen* addScene = Popup(root, "AddScenePopup", {1000, 500}, &card);
  Label(card, "Title", "Editor_AddScene", "Make another scene?", 56, {0, 130}, {900, 160});
  s.addSceneAccept = Btn(card, "Button_Accept", "Editor_Yes", "Yes", {-220, -120}, {320, 170}, kGo, 52);
  s.addSceneAccept->object().AddComponent<UI_SequenceAddButton>();
  s.addSceneAccept->onClick.Add([addScene] { addScene->Close(); });
  // Declining a new scene leaves the way to finishing the story.
  s.addSceneDecline = Btn(card, "Cancel", "Editor_NoFinish", "No, finish", {220, -120}, {320, 170}, kBlue, 48);
  s.addSceneDecline->onClick.Add([addScene, fp] {
    addScene->Close();
    fp->ShowContinue();
  });
  top->m_addNewScenePopup = addScene;

  // The story actions' own popups lie above the add-scene offer.
  {
    UI_SwitchableScreen* ready = Popup(root, "ReadyPopup", {1000, 500}, &card);
    Label(card, "Title", "Editor_ReadyToFinish", "Watch your whole story?", 56, {0, 130}, {900, 160});
    s.readyFinish = Btn(card, "Finish", "Editor_Watch", "Watch", {-220, -120}, {320, 170}, kGo, 52);
    s.readyBack = Btn(card, "Back", "Editor_NotYet", "Not yet", {220, -120}, {320, 170}, kBlue, 52);
    s.readyFinish->onClick.Add([fp, ready] {
      ready->ForceClose();
      fp->Record();
    });
    s.readyBack->onClick.Add([fp, ready] {
      ready->Close();
      fp->CloseAndReturn();
    });
    fp->m_readyPopup = ready;
    UI_SwitchableScreen* del = Popup(root, "DeleteScenePopup", {1000, 500}, &card);
    Label(card, "Title", "Editor_DeleteSceneSure", "Delete this scene?", 56, {0, 130}, {900, 160});
    s.deleteSceneConfirm = Btn(card, "Confirm", "Editor_Yes", "Yes", {-220, -120}, {320, 170}, kStop, 52);
    Btn(card, "Cancel", "Editor_No", "No", {220, -120}, {320, 170}, kBlue, 52)->onClick.Add([del] { del->Close(); });
    fp->m_areYouSurePopup = del;
  }

  // Microphone permission.
  UI_SwitchableScreen* mic = Popup(root, "MicPermissionPopup", {1100, 500}, &card);
  Label(card, "Title", "Editor_MicNeeded", "We need the microphone to record your voice", 52, {0, 120}, {1000, 180});
  Btn(card, "Close", "Editor_OK", "OK", {0, -130}, {320, 170}, kBlue, 52)->onClick.Add([mic] { mic->Close(); });
  gs->audioPermissionErrorPopup = &mic->object();
  s.micPopup = &mic->object();

  // The intro and outro of whole-story playback.
  {
    SceneObject* vp = ui::Build::Stretched(root, "VideoPlayer");
    ui::Build::Image(vp, "Black", ui::UiSprites::RoundedRect(), Color{0, 0, 0, 1}, {0, 0}, {4000, 3000});
    ui::Image* picture = ui::Build::Image(vp, "Picture", nullptr, Color::white(), {0, 0}, {1920, 1080});
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    auto* player = vp->AddComponent<ImageSequencePlayer>();
    player->m_imageElement = picture;
    player->m_transition = animate(vp, "screen_inout");
    player->m_audio = vp->AddComponent<AudioSource>();
    ui::Button* stop = Btn(vp, "Stop", "Editor_Stop", "Stop", {-120, 120}, {180, 180}, kStop, 44);
    stop->GetComponent<ui::RectTransform>()->anchorMin = stop->GetComponent<ui::RectTransform>()->anchorMax = {1, 0};
    player->m_stopButton = &stop->object();
    ui::Button* pause = Btn(vp, "Pause", "Editor_Pause", "Pause", {-320, 120}, {180, 180}, kBlue, 40);
    pause->GetComponent<ui::RectTransform>()->anchorMin = pause->GetComponent<ui::RectTransform>()->anchorMax = {1, 0};
    player->m_pauseButton = &pause->object();
    ContentData::ImageSequence intro, outro;
    if (ContentData::LoadSequences(ContentData::DefaultSequencesFile(), intro, outro)) {
      auto convert = [](const ContentData::ImageSequence& in, const char* name) {
        auto o = std::make_shared<ImageSequenceObject>();
        o->name = name;
        o->m_sprites = in.frames;
        o->m_clip = in.clip;
        return o;
      };
      player->m_top = convert(intro, "intro");
      player->m_tail = convert(outro, "outro");
    }
    vp->SetActive(false);
    gs->m_videoPlayer = player;
    if (RecordFullStory* full = RecordFullStory::instance()) full->m_player = player;
  }

  // Where the editor leaves to.
  s.homePanel = options.homePanel ? options.homePanel : Standin(&canvas, "HomeStandin");
  s.myStoriesPanel = options.myStoriesPanel ? options.myStoriesPanel : Standin(&canvas, "MyStoriesStandin");
  s.namePanel = options.namePanel ? options.namePanel : Standin(&canvas, "NameStandin");
  gs->m_homePanel = s.homePanel;
  gs->m_myStoriesPanel = s.myStoriesPanel;
  gs->m_namePanel = s.namePanel;
  (void)e;
  return s;
}

EditorScreen Build(const EditorSceneOptions& options) {
  auto& e = Engine::Get();
  SceneObject* cam = e.CreateObject("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, -10});
  auto* camera = cam->AddComponent<Camera>();
  camera->backgroundColor = {0.55f, 0.78f, 0.95f, 1};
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
  bgRoot->AddComponent<Animator>(controller("background"));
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
