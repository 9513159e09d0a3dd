/*
 * Builds the story editor's interface in code: the bars, recording line, background picker,
 * countdown, popups and story player, along with the small widget helpers they share. The Build
 * functions hang objects under `s.root`, then store pointers to them in `EditorScreen` and on
 * `s.handler`, so both must be set beforehand. Order matters, because later steps read what
 * earlier ones stored: the top bar comes before the top navigation and the story actions, and the
 * story actions come before the add-scene and finish popups. Objects created later also lie above
 * earlier siblings, so the call order decides what covers what. Many buttons get their listeners
 * elsewhere through these stored pointers, while simple answers such as closing a popup are wired
 * here.
 */
#include "editor_ui/EditorPanels.h"
#include "engine/core/Engine.h"

#include "editor_ui/StoryViewerControls.h"
#include "editor_ui/UI_EditorPopups.h"
#include "editor_ui/UI_GSBackgroundHandler.h"
#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GSRecordingLine.h"
#include "editor_ui/UI_GSTopBar.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiSprites.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "menu_ui/ButtonEX.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/BackgroundManager.h"
#include "scene/ContentData.h"
#include "scene/ImageSequencePlayer.h"

using namespace engine;

namespace editor_ui::panels {
namespace {
// Anchor points of a parent rect.
constexpr Vec2 kLeftMiddle{0, 0.5f};
constexpr Vec2 kRightMiddle{1, 0.5f};
constexpr Vec2 kTopMiddle{0.5f, 1};
constexpr Vec2 kBottomMiddle{0.5f, 0};
constexpr Vec2 kTopRight{1, 1};
constexpr Vec2 kBottomRight{1, 0};

// A bar across the whole width at the top (anchorY 1) or bottom (0) of `parent`.
SceneObject* EdgeBar(SceneObject* parent, const std::string& name, float anchorY, float height) {
  // The offset moves the bar's centre inwards from the edge by half its height. A height of 200
  // gives -100 at the top and 100 at the bottom, so the outer side lies on the parent's edge in
  // both cases.
  const float centreY = anchorY > 0 ? -height / 2 : height / 2;
  SceneObject* bar = ui::Build::Node(parent, name, {0, centreY}, {0, height}, {0.5f, anchorY});
  auto* rt = bar->GetComponent<ui::RectTransform>();
  // Anchoring to both side edges makes the width follow the parent. From here `sizeDelta.x` means
  // width beyond the parent's, so it must be 0 and not a real width.
  rt->anchorMin = {0, anchorY};
  rt->anchorMax = {1, anchorY};
  rt->sizeDelta = {0, height};
  theme::Card(bar, "Back", theme::kEditorBar, {0, 0}, {theme::kFullCover.x, height});
  return bar;
}

// A row that lines its children up from the left at their own sizes.
void RowLayout(SceneObject* row, float spacing, bool controlWidth) {
  // Children are not stretched to fill the row. `controlWidth` says whether the layout sets their
  // widths: the asset row passes true, while the scene and background rows pass false and keep the
  // widths their buttons came with. Heights are left alone in each case.
  auto* h = row->AddComponent<ui::HorizontalLayoutGroup>();
  h->spacing = spacing;
  h->childForceExpandWidth = false;
  h->childControlWidth = controlWidth;
  h->childControlHeight = false;
}

// A title and a yes / no pair on a card of the usual popup size.
struct Question {
  // Localisation key of the title, not the text itself; it goes to `Label` unchanged.
  const char* key;
};
constexpr Vec2 kQuestionTitlePos{0, 130};
constexpr Vec2 kQuestionTitleBox{900, 160};
// `side` is -1 for the left answer and 1 for the right. It multiplies the x offset, so the pair
// sits evenly about the card's centre at one height.
Vec2 ChoicePos(int side) { return {side * theme::kEditorChoiceButtonsX, theme::kEditorChoiceButtonsY}; }
// A destructive yes: left, smaller and further out than the keeping answer on the right.
Vec2 DestroyPos() { return {-theme::kEditorDestroyButtonsX, theme::kEditorChoiceButtonsY}; }
// Makes the dimmed popup and its title but no buttons. Callers place their own on `*card` and wire
// them, which lets questions differ in which answer is destructive. The popup comes back inactive.
UI_SwitchableScreen* QuestionPopup(SceneObject* parent, const std::string& name, Question q, SceneObject** card) {
  UI_SwitchableScreen* p = Popup(parent, name, theme::kEditorPopupSize, card);
  editor_ui::editor_scene::Label(*card, "Title", q.key, theme::kPopupTitleFont, kQuestionTitlePos, kQuestionTitleBox);
  return p;
}
}  // namespace

// ---- widgets ----------------------------------------------------------------------

Animator* Animate(SceneObject* o, const char* controllerName) {
  // The group is added once, so an object that already has one keeps it. Callers count on it being
  // there afterwards: the bottom bar reads it back for `m_bar`, and the countdown turns off its
  // raycasts without a null check.
  if (!o->GetComponent<ui::CanvasGroup>()) o->AddComponent<ui::CanvasGroup>();
  return o->AddComponent<Animator>(AnimatorControllers::Get(controllerName));
}

// Puts together the button, its localised label, the icon and colours for `face`, and the
// `ButtonEX` behaviour. The label box is the button's size less a fixed inset, so a very small
// `size` leaves little room for text. No click action is attached; that is up to the caller.
ui::Button* Btn(SceneObject* parent, const std::string& name, theme::Face face, const std::string& key, Vec2 pos,
                Vec2 size, Color bg, int font) {
  ui::Button* b = ui::Build::Button(parent, name, nullptr, pos, size, bg);
  editor_ui::editor_scene::Label(&b->object(), "Label", key, font, {0, 0}, size - theme::kEditorLabelInset,
                                 theme::kButtonLabel);
  theme::Decorate(b, face);
  b->object().AddComponent<ButtonEX>();
  return b;
}

// Moves the anchors and nothing else, so the position given when the object was built now counts
// from the new anchor. A button built at {inset, 0} and pinned to the left middle ends up with its
// centre `inset` in from the left edge. The object must have a `RectTransform`, as this is not
// checked.
void Pin(SceneObject* o, Vec2 anchor) {
  auto* r = o->GetComponent<ui::RectTransform>();
  r->anchorMin = r->anchorMax = anchor;
}

// Layers a full-screen blocker, a card and an empty content node, in that order, so that controls
// added to the content draw over the card. `cardOut` receives the content node, not the card
// image, and must not be null. The animator and the screen component sit on the outer object,
// which is where callers look for them.
UI_SwitchableScreen* Popup(SceneObject* parent, const std::string& name, Vec2 card, SceneObject** cardOut,
                           const char* anim) {
  SceneObject* p = ui::Build::Stretched(parent, name);
  // Unlike the picker's dim, this image keeps its raycast target, so a press outside the card
  // stops here and does not reach the screen below.
  ui::Build::Image(p, "Blocker", ui::UiSprites::RoundedRect(), theme::kEditorDim, {0, 0}, theme::kFullCover);
  SceneObject* area = ui::Build::Node(p, "Panel_Popup_Area", {0, 0}, card);
  theme::Card(area, "Card", theme::kEditorPanel, {0, 0}, card);
  SceneObject* content = ui::Build::Node(area, "Panel_Content", {0, 0}, card);
  Animate(p, anim);
  auto* s = p->AddComponent<UI_SwitchableScreen>();
  *cardOut = content;
  // Hidden until something raises it. The microphone callback further down shows the order:
  // activate the object first, then call `Open`.
  p->SetActive(false);
  return s;
}

// An empty, inactive screen to use where no real panel was supplied. It carries the same screen
// component, so the handler can hold it like any other panel.
SceneObject* Standin(SceneObject* parent, const std::string& name) {
  SceneObject* o = ui::Build::Stretched(parent, name);
  o->AddComponent<UI_SwitchableScreen>();
  o->SetActive(false);
  return o;
}

// ---- panels -----------------------------------------------------------------------

// Recording border and line: under everything else.
namespace {
// The level meter beside the voice icon (its height follows the microphone while
// recording) and the play sign shown while a scene plays back.
void BuildVoiceMeterAndPlayIcon(EditorScreen& s, SceneObject* voiceIcon) {
  // The icon is 56 high, so its foot is 28 below its centre, which gives the -28. Across, the
  // meter runs from 36 to 64, leaving a gap of 8 after the icon's right edge at 28.
  constexpr Vec2 kMeterPos{50, -28};  // right of the voice icon, its foot level with the icon's
  constexpr Vec2 kMeterSize{28, 56};
  constexpr Vec2 kPlayPos{120, -120};
  constexpr Vec2 kPlaySize{120, 120};
  // Children of the voice icon: they show while it does, that is while recording.
  ui::Image* track = ui::Build::Image(voiceIcon, "VoiceLevelTrack", ui::UiSprites::RoundedRect(), theme::kLineTrack,
                                      kMeterPos, kMeterSize);
  track->raycastTarget = false;
  // The pivot moves to the foot so that the track and the level share one base line. With a
  // centred pivot the track would sit half its height lower than the meter's travel.
  ui::RectOf(track->object()).pivot = {0.5f, 0.0f};
  ui::Image* meter =
      ui::Build::Image(voiceIcon, "VoiceLevel", ui::UiSprites::RoundedRect(), theme::kEditorGo, kMeterPos, kMeterSize);
  meter->raycastTarget = false;
  ui::RectOf(meter->object()).pivot = {0.5f, 0.0f};  // grows upwards from its foot
  // Starts at a tenth of full height, 5.6 of 56 units, so a sliver shows before any level arrives.
  // Only the y scale differs from 1, which keeps the width fixed.
  meter->object().transform().setLocalScale({1, 0.1f, 1});
  // The link is made once, here, so the `SequenceAudio` has to exist before this runs. Without one
  // the meter is still built but stays at its first height.
  if (auto* voice = Engine::Get().FindObjectOfType<SequenceAudio>(true)) voice->microphoneVolumeIcon = &meter->object();
  ui::Image* play = ui::Build::Image(s.root, "PlayIcon", Textures::LoadSprite(theme::IconPath(theme::Icon::kPlay)),
                                     Color::white(), kPlayPos, kPlaySize);
  play->preserveAspect = true;
  play->raycastTarget = false;
  // With the top-left anchor, {120, -120} and a size of 120 put the sign between 60 and 180 units
  // from both edges. It hangs from the root, not from the voice icon, so it can show while the
  // recording line is hidden.
  Pin(&play->object(), {0, 1});
  play->object().SetActive(false);
  if (auto* rs = Engine::Get().FindObjectOfType<RecordSequence>(true)) rs->m_playIcon = &play->object();
}
}  // namespace

// Builds the red border, the progress line and the two icons under one full-screen object, and
// gives the same component to the handler and to `s.line`.
void BuildRecordingLine(EditorScreen& s) {
  // Left of the stop button, which sits in the top-right corner while recording.
  constexpr Vec2 kLinePos{-130, -40};
  constexpr Vec2 kLineSize{1200, 28};
  constexpr Vec2 kIconSize{56, 56};
  // The line is 1200 wide and centred on -130, so it runs from -730 to 470. The 56-wide icons at
  // -780 and 520 therefore leave 22 units clear at each end. Changing the line's width or position
  // means moving both icons by hand.
  constexpr Vec2 kRecIconPos{-780, -40};
  constexpr Vec2 kVoiceIconPos{520, -40};
  SceneObject* lineObj = ui::Build::Stretched(s.root, "RecordingLine");
  auto* line = lineObj->AddComponent<UI_GSRecordingLine>();
  SceneObject* border = ui::Build::Stretched(lineObj, "Border");
  auto* frame = border->AddComponent<ui::Image>();
  frame->sprite = ui::UiSprites::Frame();
  // Slicing keeps the frame's edges at their own thickness while the image stretches over the
  // screen; a plain image would scale the border with it.
  frame->type = ui::Image::Type::Sliced;
  frame->color = theme::kEditorStop;
  frame->raycastTarget = false;
  line->m_recordingBorder = border;
  SceneObject* bar = ui::Build::Node(lineObj, "Line", kLinePos, kLineSize, kTopMiddle);
  ui::Build::Image(bar, "Track", ui::UiSprites::RoundedRect(), theme::kLineTrack, {0, 0}, kLineSize)->raycastTarget =
      false;
  ui::Image* fill = ui::Build::Image(bar, "Fill", ui::UiSprites::RoundedRect(), theme::kEditorStop, {0, 0}, kLineSize);
  // A filled image shows progress by cutting off its right part, so the bar's rect and position
  // stay the same throughout. The dimmer track behind it has the same size and shows the part
  // still to come.
  fill->type = ui::Image::Type::Filled;
  fill->fillMethod = ui::Image::FillMethod::Horizontal;
  fill->raycastTarget = false;
  line->m_image = fill;
  line->line = bar;
  line->m_recordingIcon =
      &ui::Build::Image(lineObj, "RecIcon", ui::UiSprites::Knob(), theme::kEditorStop, kRecIconPos, kIconSize)
           ->object();
  line->m_voiceIcon = &ui::Build::Image(lineObj, "VoiceIcon", ui::UiSprites::Icon(3, theme::kEditorAccent),
                                        Color::white(), kVoiceIconPos, kIconSize)
                           ->object();
  // `Image` was given no anchor, so the icons are pinned here to the same top-middle point as the
  // line. Without this their -40 would count from the centre of the screen.
  Pin(line->m_recordingIcon.get(), kTopMiddle);
  Pin(line->m_voiceIcon.get(), kTopMiddle);
  s.handler->m_recordLine = line;
  s.line = line;
  // Must follow the creation of `m_voiceIcon`, which becomes the parent of the level meter.
  BuildVoiceMeterAndPlayIcon(s, line->m_voiceIcon.get());
}

namespace {
// The scrolling row of asset buttons between the filter button and the bin.
void BuildAssetBar(SceneObject* bottomObj, UI_GSBottomBar* bottom) {
  constexpr Vec2 kPos{-120, 0};
  constexpr Vec2 kSize{1300, 200};
  constexpr float kRoomForButtons = 660;  // the bar's width less the row's
  constexpr float kSpacing = 20;
  constexpr float kEndsX = 640;  // where buttons start shrinking, from each end
  ui::ScrollRect* scroll = ui::Build::ScrollView(bottomObj, "Assets", kPos, kSize, true, false, true);
  {
    // Replaces the fixed width with one that follows the bar. In a bar 1920 wide the row becomes
    // 1920 - 660 = 1260, centred 120 left of the middle, which leaves 210 free on the left and 450
    // on the right. `kSize.x` has no say in the width after this.
    auto* srt = scroll->GetComponent<ui::RectTransform>();
    srt->anchorMin = kLeftMiddle;
    srt->anchorMax = kRightMiddle;
    srt->sizeDelta = {-kRoomForButtons, kSize.y};
    srt->anchoredPosition = kPos;
  }
  bottom->m_bottomScroll = scroll;
  SceneObject* holder = &scroll->content->object();
  // The layout goes on the scroll content, not on the view, so the buttons are lined up on the
  // part that slides.
  RowLayout(holder, kSpacing, true);
  bottom->m_holder = holder;
  bottom->m_buttonTemplate = AssetButtonTemplate();
  auto* scaler = scroll->object().AddComponent<AssetBarScaler>();
  scaler->m_bar = bottom;
  scaler->leftPosition = ui::Build::Node(&scroll->object(), "LeftEnd", {-kEndsX, 0}, {2, 2}, kLeftMiddle);
  scaler->rightPosition = ui::Build::Node(&scroll->object(), "RightEnd", {kEndsX, 0}, {2, 2}, kRightMiddle);
}

// The asset-type tabs that slide up above the filter button.
void BuildFilterMenu(SceneObject* bottomObj, UI_GSBottomBar* bottom, EditorScreen& s) {
  // The same place as `kPos`, measured to the menu's centre: 110 plus half of 620 is 420. The
  // pivot then moves to the bottom edge and the position is set again from there, so a change of
  // height must be carried into this value too.
  constexpr Vec2 kBuildPos{220, 420};
  constexpr Vec2 kPos{220, 110};  // bottom edge just above the bar's middle
  constexpr Vec2 kSize{400, 620};
  constexpr Vec2 kTabSize{360, 130};
  // A tab 130 high centred at 225 reaches 290, 20 below the card's top edge at 310. The step of
  // 145 leaves 15 between tabs, and the fourth, at -210, ends at -275, still inside the bottom
  // edge at -310.
  constexpr float kFirstTabY = 225;  // the top tab inside the card's top edge (the card is centred on the menu)
  constexpr float kTabStep = 145;
  SceneObject* menu = ui::Build::Node(bottomObj, "FilterMenu", kBuildPos, kSize, kLeftMiddle);
  theme::Card(menu, "Card", theme::kEditorPanel, {0, 0}, kSize);
  menu->GetComponent<ui::RectTransform>()->pivot = kBottomMiddle;
  menu->GetComponent<ui::RectTransform>()->anchoredPosition = kPos;
  bottom->m_filterPopup = menu->AddComponent<Animator>(AnimatorControllers::Get("editor_slide"));
  struct Tab {
    // Asset type passed to `Filter`, and also the index into `s.filterTabs`. It is separate from
    // the tab's place in the menu, which comes from the order of the table.
    int type;
    theme::Icon icon;
    const char* key;
    const char* name;  // the tab's object name
  };
  const Tab tabs[] = {{1, theme::Icon::kCharacters, "Editor_TabCharacters", "Characters"},
                      {0, theme::Icon::kProps, "Editor_TabProps", "Props"},
                      {2, theme::Icon::kEffects, "Editor_TabEffects", "Effects"},
                      {4, theme::Icon::kBackgrounds, "Editor_TabBackgrounds", "Backgrounds"}};
  // Rows follow the table from top to bottom, but the buttons are stored by type. The first row,
  // characters, goes into slot 1 and the last, backgrounds, into slot 4. Slot 3 has no tab and is
  // not written here, so code that walks the array has to allow for that.
  for (int i = 0; i < 4; ++i) {
    ui::Button* b = Btn(menu, tabs[i].name, tabs[i].icon, tabs[i].key, {0, kFirstTabY - kTabStep * i}, kTabSize,
                        theme::kAction, theme::kSmallButtonFont);
    // Copied to a local because the listener outlives the `tabs` array; it captures this value and
    // the bar pointer, not a reference into the table.
    const int type = tabs[i].type;
    b->onClick.Add([bottom, type] { bottom->Filter(type); });
    s.filterTabs[type] = b;
    ui::Image* img = b->object().GetComponent<ui::Image>();
    if (type == 0) bottom->m_props = img;
    if (type == 1) bottom->m_characters = img;
    if (type == 2) bottom->m_effects = img;
    if (type == 4) bottom->m_backgrounds = img;
  }
  menu->GetComponent<ui::RectTransform>()->sizeDelta = kSize;
  // Flattened to no height, so the menu starts closed. As the pivot is at the bottom edge, raising
  // the y scale opens it upwards from its foot.
  menu->transform().setLocalScale({1, 0, 1});
}
}  // namespace

// Bottom bar: filter, scrolling assets, bin, complete.
void BuildBottomBar(EditorScreen& s) {
  // The bin is 160 wide, so it covers 280 to 440 units in from the right edge. The asset row stops
  // 450 in, which leaves 10 between them; widening either one needs the other checked.
  constexpr float kBinX = -360;  // well left of the complete button
  constexpr Vec2 kBinSize{160, 160};
  constexpr Vec2 kRecordingIconPos{0, 140};
  constexpr Vec2 kRecordingIconSize{60, 60};
  SceneObject* bottomObj = EdgeBar(s.root, "BottomBar", 0, theme::kBottomBarHeight);
  auto* bottom = bottomObj->AddComponent<UI_GSBottomBar>();
  bottom->m_panel = Animate(bottomObj, "editor_bottom_bar");
  // Relies on `Animate` in the line before, which adds the canvas group if the bar has none.
  bottom->m_bar = bottomObj->GetComponent<ui::CanvasGroup>();
  bottom->m_filterButton = Btn(bottomObj, "Filter", theme::Icon::kAssets, "Editor_Filter", {theme::kBarButtonInset, 0},
                               theme::kToolButtonSize, theme::kEditorAccent, theme::kSmallButtonFont);
  Pin(&bottom->m_filterButton->object(), kLeftMiddle);
  // The complete button stays when the bar goes (the background step uses it too).
  bottom->m_completeButton =
      Btn(s.root, "Complete", {theme::Icon::kNext, theme::ButtonRole::kKeep}, "Editor_Next",
          {-theme::kBarButtonInset, theme::kBottomBarHeight / 2}, theme::kToolButtonSize, theme::kEditorGo);
  // Pinned to the screen's corner because its parent is the root, not the bar. The y offset of
  // half the bar's height still lines it up with the buttons in the bar.
  Pin(&bottom->m_completeButton->object(), kBottomRight);
  bottom->m_completeButton->object().AddComponent<Animator>(AnimatorControllers::Get("button"));
  bottom->m_binButton = Btn(bottomObj, "Bin", {theme::Icon::kBin, theme::ButtonRole::kDestructive}, "Editor_Bin",
                            {kBinX, 0}, kBinSize, theme::kEditorStop);
  Pin(&bottom->m_binButton->object(), kRightMiddle);
  {
    SceneObject* binObj = &bottom->m_binButton->object();
    // The handler takes the button's own image and a separate animator on the same object, so the
    // bin can react to a drag without moving the rest of the bar.
    auto* bin = binObj->AddComponent<UI_GSBinDragHandler>();
    bin->m_bg = binObj->GetComponent<ui::Image>();
    bin->m_anim = binObj->AddComponent<Animator>(AnimatorControllers::Get("editor_bin"));
  }
  bottom->m_recordingIcon = &ui::Build::Image(bottomObj, "RecordingIcon", ui::UiSprites::Knob(), theme::kEditorStop,
                                              kRecordingIconPos, kRecordingIconSize)
                                 ->object();
  BuildAssetBar(bottomObj, bottom);
  BuildFilterMenu(bottomObj, bottom, s);
  s.handler->m_bottomBarHandler = bottom;
  s.bottom = bottom;
}

// Top bar: the scene buttons and add; and the stop button.
void BuildTopBar(EditorScreen& s) {
  constexpr Vec2 kScenesPos{-60, 0};
  constexpr Vec2 kScenesSize{1000, 170};
  constexpr float kScenesSpacing = 24;
  SceneObject* topObj = EdgeBar(s.root, "TopBar", 1, theme::kTopBarHeight);
  auto* top = topObj->AddComponent<UI_GSTopBar>();
  top->m_panel = Animate(topObj, "editor_bar");
  SceneObject* sceneRow = ui::Build::Node(topObj, "Scenes", kScenesPos, kScenesSize);
  RowLayout(sceneRow, kScenesSpacing, false);
  top->holder = sceneRow;
  top->buttonTemplate = SceneButtonTemplate();
  // The add button is handed over as a template next to the scene button's; neither is placed in
  // the row here.
  top->m_placeholder = AddButtonTemplate();
  s.handler->m_topBarHandler = top;
  s.top = top;
  // The stop button lives outside the bar: it shows while the bar is hidden for recording.
  top->m_recordButton =
      Btn(s.root, "StopButton", theme::Icon::kStop, "Editor_Stop",
          {-theme::kCornerButtonInset, -theme::kCornerButtonInset}, theme::kToolButtonSize, theme::kEditorStop);
  Pin(&top->m_recordButton->object(), kTopRight);
  top->m_recordButton->object().SetActive(false);  // only while recording: a story watched has none
}

// Back, home, stories and help along the top, over the bar and the background picker: they
// stay while the bar is hidden.
void BuildTopNavigation(EditorScreen& s) {
  // Slots count from the right edge inwards: slot 0 sits at the inset, slot 1 is 190 further left
  // and slot 2 is 380 further left. A new button needs the next free slot.
  constexpr float kButtonStep = 190;  // from one right-hand button to the next
  // Set by `BuildTopBar`, which must have run: the navigation buttons belong to the top bar's
  // component although their objects hang from the root.
  UI_GSTopBar* top = s.top;
  SceneObject* nav =
      ui::Build::Node(s.root, "TopNavigation", {0, -theme::kTopBarHeight / 2}, {0, theme::kTopBarHeight}, {0.5f, 1});
  auto* rt = nav->GetComponent<ui::RectTransform>();
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, theme::kTopBarHeight};
  top->m_backButton = Btn(nav, "BackButton", theme::Icon::kBack, "Editor_Back", {theme::kBarButtonInset, 0},
                          theme::kBarButtonSize, theme::kEditorAccent, theme::kSmallButtonFont);
  Pin(&top->m_backButton->object(), kLeftMiddle);
  auto rightButton = [&](const char* name, theme::Icon icon, const char* key, int slot, int font) {
    ui::Button* b = Btn(nav, name, icon, key, {-theme::kBarButtonInset - kButtonStep * slot, 0}, theme::kBarButtonSize,
                        theme::kAction, font);
    Pin(&b->object(), kRightMiddle);
    return b;
  };
  top->m_homeButton = rightButton("HomeButton", theme::Icon::kHome, "Editor_Home", 0, theme::kSmallButtonFont);
  top->m_backStories =
      rightButton("StoriesButton", theme::Icon::kMyStories, "Editor_MyStories", 1, theme::kTinyButtonFont);
  top->m_helpButton = rightButton("HelpButton", theme::Icon::kHelp, "Editor_Help", 2, theme::kSmallButtonFont);
  top->m_navigation = nav;
  // Hidden at first; the top bar holds it as `m_navigation` and can show it apart from its own
  // panel.
  nav->SetActive(false);
}

void BuildBackgroundPicker(EditorScreen& s) {
  constexpr int kTitleFont = 80;
  constexpr Vec2 kTitlePos{0, 380};
  constexpr Vec2 kTitleBox{1400, 175};  // the Arabic font's line is the tallest
  constexpr Vec2 kRowPos{0, 60};
  constexpr Vec2 kRowSize{1600, 420};
  constexpr float kRowSpacing = 30;
  // Half of 230, which is a picture 200 wide plus the gap of 30. If `kRowSpacing` or the picture
  // width changes, this should follow.
  constexpr float kWheelStep = 115;  // half a picture and its gap per notch
  constexpr Vec2 kAcceptPos{0, -330};
  constexpr Vec2 kAcceptSize{320, 160};
  constexpr int kAcceptFont = 56;
  SceneObject* pickerHost = ui::Build::Stretched(s.root, "BackgroundPicker");
  // The component sits on the outer host and is given the inner `View` to work with, so hiding the
  // view leaves the component's own object active.
  auto* picker = pickerHost->AddComponent<UI_GSBackgroundHandler>();
  SceneObject* view = ui::Build::Stretched(pickerHost, "View");
  ui::Build::Image(view, "Dim", ui::UiSprites::RoundedRect(), theme::kPickerDim, {0, 0}, theme::kFullCover)
      ->raycastTarget = false;
  editor_ui::editor_scene::Label(view, "Title", "Editor_PickBackground", kTitleFont, kTitlePos, kTitleBox,
                                 theme::kOnDark);
  // More backgrounds than fit across: the row scrolls by drag and by the mouse wheel.
  ui::ScrollRect* bgScroll = ui::Build::ScrollView(view, "Holder", kRowPos, kRowSize, true, false, true);
  // No backdrop of its own: it must not catch presses when the picker is not up.
  auto* bgBack = bgScroll->GetComponent<ui::Image>();
  bgBack->color = Color::clear();
  bgBack->raycastTarget = false;
  SceneObject* bgHolder = &bgScroll->content->object();
  RowLayout(bgHolder, kRowSpacing, false);
  bgScroll->scrollSensitivity = kWheelStep;
  s.pickerScroll = bgScroll;
  picker->m_view = view;
  picker->m_holder = bgHolder;
  s.pickerAccept = Btn(view, "Accept", {theme::Icon::kOk, theme::ButtonRole::kKeep}, "Editor_Accept", kAcceptPos,
                       kAcceptSize, theme::kEditorGo, kAcceptFont);
  picker->m_acceptAndClose = s.pickerAccept;
  picker->m_button = UI_GSBackgroundHandler::DefaultButtonTemplate(ui::UiSprites::Frame(), ui::UiSprites::Frame());
  // The library is taken once, at build time. If no `BackgroundManager` exists yet, `m_library`
  // keeps its default and has to be set later.
  if (BackgroundManager* bm = BackgroundManager::instance()) picker->m_library = bm->m_library;
  s.handler->m_bgHandler = picker;
  s.picker = picker;
}

void BuildRecordPanel(EditorScreen& s) {
  constexpr Vec2 kCardSize{900, 560};
  constexpr Vec2 kTitlePos{0, 175};
  constexpr Vec2 kTitleBox{820, 140};
  // The hint's box spans -5 to 105 and the title's 105 to 245, so they meet exactly, and the
  // button's top edge is at -55. A taller hint would run into the title.
  constexpr Vec2 kHintPos{0, 50};
  constexpr Vec2 kHintBox{820, 110};  // two lines in every language
  constexpr Vec2 kRecordPos{0, -140};
  constexpr Vec2 kRecordSize{360, 170};
  constexpr int kRecordFont = 60;
  SceneObject* card = nullptr;
  UI_SwitchableScreen* rec = Popup(s.root, "RecordPopup", kCardSize, &card, "editor_record_popup");
  editor_ui::editor_scene::Label(card, "Title", "Editor_ReadyToRecord", theme::kLargePopupTitleFont, kTitlePos,
                                 kTitleBox);
  editor_ui::editor_scene::Label(card, "Hint", "Editor_RecordHint", theme::kHintFont, kHintPos, kHintBox);
  s.recordStart = Btn(card, "Record", theme::Icon::kRecord, "Editor_Record", kRecordPos, kRecordSize,
                      theme::kEditorStop, kRecordFont);
  // `Popup` puts the animator on the outer object, not on the card, so it is fetched from there.
  Animator* recAnim = rec->object().GetComponent<Animator>();
  // This listener sets the animator's trigger and nothing more; it neither closes the popup nor
  // starts the countdown.
  s.recordStart->onClick.Add([recAnim] {
    if (recAnim) recAnim->SetTrigger("Start");
  });
  s.handler->m_recordPopup = rec;
}

void BuildCountdown(EditorScreen& s) {
  constexpr int kDigitFont = 360;
  constexpr Vec2 kDigitBox{600, 500};
  constexpr Vec2 kDiscSize{520, 520};
  SceneObject* cd = ui::Build::Stretched(s.root, "Countdown");
  // A dark disc behind the digit keeps it clear over any stage.
  ui::Build::Image(cd, "Disc", ui::UiSprites::Knob(), theme::kCountdownDisc, {0, 0}, kDiscSize)->raycastTarget = false;
  ui::Text* digits = ui::Build::Text(cd, "Digits", "3", kDigitFont, theme::kOnDark, {0, 0}, kDigitBox);
  digits->fontStyle = ui::kBold;
  digits->raycastTarget = false;
  s.handler->m_countDownAnim = Animate(cd, "editor_countdown");
  // The group comes from `Animate` just above. Turning off its raycasts lets presses through the
  // whole countdown, whatever its children are set to.
  cd->GetComponent<ui::CanvasGroup>()->blocksRaycasts = false;
  // Takes the digit from the animator's current state each frame, so the number cannot drift from
  // the animation. State "Two" shows "2", and a state other than the three named ones shows
  // nothing. Renaming a state in the controller would blank its digit.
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
  // Reads back the animator stored on the handler above, so that assignment has to come first.
  cdd->anim = s.handler->m_countDownAnim.get();
  cdd->text = digits;
  s.countdown = cd;
}

// After a recording's replay: watch again, keep it or try again.
void BuildConfirmPopup(EditorScreen& s) {
  constexpr Vec2 kCardSize{1200, 560};
  constexpr Vec2 kTitlePos{0, 170};
  constexpr Vec2 kTitleBox{1100, 140};
  constexpr float kWatchX = -400;
  constexpr float kKeepX = -30;
  constexpr float kButtonsY = -80;
  constexpr Vec2 kButtonSize{330, 180};
  // Trying again throws the take away: smaller, lower and well apart from keeping it.
  constexpr Vec2 kThrowAwayPos{420, -110};
  constexpr Vec2 kThrowAwaySize{260, 150};
  SceneObject* card = nullptr;
  UI_SwitchableScreen* confirm = Popup(s.root, "ConfirmPopup", kCardSize, &card);
  editor_ui::editor_scene::Label(card, "Title", "Editor_ConfirmTitle", theme::kLargePopupTitleFont, kTitlePos,
                                 kTitleBox);
  auto* cp = confirm->object().AddComponent<UI_ConfirmPopup>();
  // Each button is stored twice: on the popup's component and in `EditorScreen`. No listeners are
  // added in this function.
  cp->m_playScene = s.confirmPlay = Btn(card, "PlayAgain", theme::Icon::kWatch, "Editor_PlayAgain",
                                        {kWatchX, kButtonsY}, kButtonSize, theme::kAction);
  cp->m_continue = s.confirmContinue = Btn(card, "Continue", {theme::Icon::kKeep, theme::ButtonRole::kKeep},
                                           "Editor_Keep", {kKeepX, kButtonsY}, kButtonSize, theme::kEditorGo);
  cp->m_deleteScene = s.confirmThrowAway =
      Btn(card, "ThrowAway", {theme::Icon::kTryAgain, theme::ButtonRole::kDestructive}, "Editor_ThrowAway",
          kThrowAwayPos, kThrowAwaySize, theme::kEditorStop);
  s.handler->m_confirmPopup = confirm;
}

// Leaving the story and throwing a scene away: the same question popup twice.
void BuildReturnPopups(EditorScreen& s) {
  // Builds one question with a destructive yes on the left and a plain no on the right. The no
  // closes the popup here; the yes gets no listener and is passed out through `confirmOut` and
  // `m_confirm`.
  auto returnPopup = [&](const std::string& name, Question q, theme::Icon confirmIcon, ui::Button** confirmOut) {
    SceneObject* card = nullptr;
    UI_SwitchableScreen* p = QuestionPopup(s.root, name, q, &card);
    auto* r = p->object().AddComponent<UI_ReturnHomePopup>();
    r->m_handler = s.handler;
    r->m_confirm = Btn(card, "Confirm", {confirmIcon, theme::ButtonRole::kDestructive}, "Editor_Yes", DestroyPos(),
                       theme::kEditorDestroyButtonSize, theme::kEditorStop, theme::kPopupButtonFont);
    ui::Button* cancel = Btn(card, "Cancel", {theme::Icon::kNo, theme::ButtonRole::kKeep}, "Editor_No", ChoicePos(1),
                             theme::kEditorPopupButtonSize, theme::kAction, theme::kPopupButtonFont);
    // Capturing the raw pointer works because the button lives inside this popup's own tree and
    // goes when the popup does.
    cancel->onClick.Add([p] { p->Close(); });
    *confirmOut = r->m_confirm.get();
    return p;
  };
  s.handler->m_returnPopup = returnPopup("ReturnPopup", {"Editor_LeaveStory"}, theme::Icon::kHome, &s.returnConfirm);
  s.handler->m_areyousurePopup =
      returnPopup("AreYouSurePopup", {"Editor_ThrowAwaySure"}, theme::Icon::kBin, &s.sureConfirm);

  // The window's close button while a story is unfinished: keep making it, or quit.
  SceneObject* card = nullptr;
  UI_SwitchableScreen* quit = QuestionPopup(s.root, "QuitPopup", {"Editor_QuitLoseStory"}, &card);
  ui::Button* keep = Btn(card, "Keep", {theme::Icon::kKeep, theme::ButtonRole::kKeep}, "Editor_KeepMaking",
                         ChoicePos(1), theme::kEditorPopupButtonSize, theme::kEditorGo, theme::kPopupButtonFont);
  keep->onClick.Add([quit] { quit->Close(); });
  ui::Button* leave = Btn(card, "Quit", {theme::Icon::kClose, theme::ButtonRole::kDestructive}, "Editor_QuitApp",
                          DestroyPos(), theme::kEditorDestroyButtonSize, theme::kEditorStop, theme::kPopupButtonFont);
  // Asks the engine to quit and leaves the popup as it is; the story is not saved here.
  leave->onClick.Add([] { Engine::Get().RequestQuit(); });
  s.handler->quitPopup = quit;
}

// Story actions: the story's snapshot and the way to finish it.
void BuildStoryActions(EditorScreen& s) {
  constexpr Vec2 kPreviewPos{0, -20};
  constexpr Vec2 kPreviewSize{960, 540};
  // Ten units larger than the snapshot on each side, which leaves a white edge around it like a
  // printed photo. The frame is added before the snapshot so that it lies behind.
  constexpr Vec2 kFrameSize{980, 560};
  constexpr Vec2 kContinuePos{0, -400};
  constexpr Vec2 kContinueSize{420, 170};
  SceneObject* finishObj = ui::Build::Stretched(s.root, "AddFinishPopup");
  Animate(finishObj, "popup_inout");
  // This screen is not made by `Popup`, so it has no blocker or card and needs its own screen
  // component.
  finishObj->AddComponent<UI_SwitchableScreen>();
  auto* fp = finishObj->AddComponent<UI_FinishStoryPopup>();
  SceneObject* preview = ui::Build::Node(finishObj, "Preview", kPreviewPos, kPreviewSize);
  theme::Card(preview, "Frame", Color::white(), {0, 0}, kFrameSize);
  SceneObject* raw = ui::Build::Node(preview, "Snapshot", {0, 0}, kPreviewSize);
  auto* ri = raw->AddComponent<ui::RawImage>();
  ri->raycastTarget = false;
  preview->AddComponent<Animator>(AnimatorControllers::Get("editor_preview"));
  preview->AddComponent<UI_StoryActionScreenPreview>()->m_image = ri;
  preview->SetActive(false);
  fp->m_previewImage = preview;
  fp->m_continueButton = s.finishContinue =
      Btn(finishObj, "Continue", {theme::Icon::kFinish, theme::ButtonRole::kKeep}, "Editor_FinishStory", kContinuePos,
          kContinueSize, theme::kEditorGo, theme::kPopupButtonFont);
  fp->m_continueButton->GetComponent<ui::RectTransform>()->anchoredPosition = kContinuePos;
  finishObj->SetActive(false);
  // The handler keeps the object, while the top bar and `s.finish` keep the component. The
  // add-scene and finish popups read `s.finish`, so they have to be built after this.
  s.handler->m_addFinishPopup = finishObj;
  s.top->m_storyActionsScreen = fp;
  s.finish = fp;
}

// The add-scene offer after a scene was kept.
void BuildAddScenePopup(EditorScreen& s) {
  constexpr int kDeclineFont = 48;  // the longer answer
  SceneObject* card = nullptr;
  UI_SwitchableScreen* addScene = QuestionPopup(s.root, "AddScenePopup", {"Editor_AddScene"}, &card);
  s.addSceneAccept = Btn(card, "Button_Accept", theme::Icon::kAdd, "Editor_Yes", ChoicePos(-1),
                         theme::kEditorPopupButtonSize, theme::kEditorGo, theme::kPopupButtonFont);
  // Adding the scene is left to this component; the listener below merely closes the offer.
  s.addSceneAccept->object().AddComponent<UI_SequenceAddButton>();
  s.addSceneAccept->onClick.Add([addScene] { addScene->Close(); });
  // Declining a new scene leaves the way to finishing the story.
  s.addSceneDecline = Btn(card, "Cancel", theme::Icon::kFinish, "Editor_NoFinish", ChoicePos(1),
                          theme::kEditorPopupButtonSize, theme::kAction, kDeclineFont);
  // Copied into the listener now. If the story actions had not been built, the null pointer would
  // go unnoticed until the button was pressed.
  UI_FinishStoryPopup* fp = s.finish;
  s.addSceneDecline->onClick.Add([addScene, fp] {
    addScene->Close();
    fp->ShowContinue();
  });
  s.top->m_addNewScenePopup = addScene;
}

// The story actions' own popups lie above the add-scene offer.
void BuildFinishPopups(EditorScreen& s) {
  UI_FinishStoryPopup* fp = s.finish;
  SceneObject* card = nullptr;
  UI_SwitchableScreen* ready = QuestionPopup(s.root, "ReadyPopup", {"Editor_ReadyToFinish"}, &card);
  s.readyFinish = Btn(card, "Finish", theme::Icon::kWatch, "Editor_Watch", ChoicePos(-1), theme::kEditorPopupButtonSize,
                      theme::kEditorGo, theme::kPopupButtonFont);
  s.readyBack = Btn(card, "Back", theme::Icon::kBack, "Editor_NotYet", ChoicePos(1), theme::kEditorPopupButtonSize,
                    theme::kAction, theme::kPopupButtonFont);
  // The popup is closed before `Record` begins, and with `ForceClose`, where the other answer uses
  // the ordinary `Close`.
  s.readyFinish->onClick.Add([fp, ready] {
    ready->ForceClose();
    fp->Record();
  });
  s.readyBack->onClick.Add([fp, ready] {
    ready->Close();
    fp->CloseAndReturn();
  });
  fp->m_readyPopup = ready;
  // `card` is reused: from here it points at the delete popup's content. The listeners above are
  // unaffected, as they captured the popups and not `card`.
  UI_SwitchableScreen* del = QuestionPopup(s.root, "DeleteScenePopup", {"Editor_DeleteSceneSure"}, &card);
  // Gets no listener here, unlike the cancel button below, so the deletion itself has to be hooked
  // up through `s.deleteSceneConfirm`.
  s.deleteSceneConfirm =
      Btn(card, "Confirm", {theme::Icon::kDelete, theme::ButtonRole::kDestructive}, "Editor_Yes", DestroyPos(),
          theme::kEditorDestroyButtonSize, theme::kEditorStop, theme::kPopupButtonFont);
  Btn(card, "Cancel", {theme::Icon::kNo, theme::ButtonRole::kKeep}, "Editor_No", ChoicePos(1),
      theme::kEditorPopupButtonSize, theme::kAction, theme::kPopupButtonFont)
      ->onClick.Add([del] { del->Close(); });
  fp->m_areYouSurePopup = del;
}

void BuildMicPopup(EditorScreen& s) {
  constexpr Vec2 kCardSize{1100, 520};
  constexpr int kTitleFont = 52;
  constexpr Vec2 kTitlePos{0, 120};
  constexpr Vec2 kTitleBox{1000, 180};
  constexpr Vec2 kBackPos{-260, -130};
  constexpr Vec2 kNoVoicePos{220, -130};
  constexpr Vec2 kNoVoiceSize{520, 150};
  SceneObject* card = nullptr;
  UI_SwitchableScreen* mic = Popup(s.root, "MicPermissionPopup", kCardSize, &card);
  editor_ui::editor_scene::Label(card, "Title", "Editor_MicNeeded", kTitleFont, kTitlePos, kTitleBox);
  // Back to the record step, or record the moves alone: the countdown starts without the voice.
  Ref<UI_GameScreenHandler> gs(s.handler);
  Btn(card, "Close", theme::Icon::kBack, "Editor_Back", kBackPos, theme::kEditorPopupButtonSize, theme::kAction,
      theme::kPopupButtonFont)
      ->onClick.Add([mic, gs] {
        mic->Close();
        // Going back to the record panel makes sense only while the recording step is waiting. If
        // a recording is already running, or the phase has moved on, the popup just closes and
        // nothing is interrupted.
        if (gs && gs->m_phase == currentPhase::recording && !gs->c_recording.running()) {
          // The countdown may already be up, so it is hidden before the record panel returns;
          // otherwise both would show.
          if (gs->m_countDownAnim) gs->m_countDownAnim->object().SetActive(false);
          gs->ShowRecordPanel();
        }
      });
  Btn(card, "RecordNoVoice", theme::Icon::kRecord, "Editor_RecordNoVoice", kNoVoicePos, kNoVoiceSize, theme::kEditorGo,
      theme::kPopupButtonFont)
      ->onClick.Add([mic, gs] {
        mic->Close();
        // The same test as for going back, so a late press cannot start a second countdown over a
        // running recording.
        if (gs && gs->m_phase == currentPhase::recording && !gs->c_recording.running()) gs->StartCountdownTimer();
      });
  s.handler->audioPermissionErrorPopup = &mic->object();
  s.micPopup = &mic->object();
  if (auto* voice = Engine::Get().FindObjectOfType<SequenceAudio>(true)) {
    Ref<UI_SwitchableScreen> popup(mic);
    // Lets the voice recorder raise this popup itself. It holds a `Ref` because the recorder is
    // not part of this screen and may outlive it. The object is activated before `Open`, since
    // `Popup` left it inactive.
    voice->permissionErrorPopup = [popup] {
      if (!popup) return;
      popup->object().SetActive(true);
      popup->Open();
    };
  }
}

// Over the confirm popup when a take could not be written: make room, then keep it again.
void BuildNoRoomPopup(EditorScreen& s) {
  constexpr Vec2 kCardSize{1100, 500};
  constexpr int kTitleFont = 48;
  constexpr Vec2 kTitlePos{0, 100};
  constexpr Vec2 kTitleBox{1000, 220};
  constexpr Vec2 kClosePos{0, -140};
  SceneObject* card = nullptr;
  UI_SwitchableScreen* popup = Popup(s.root, "NoRoomPopup", kCardSize, &card);
  ui::Text* message =
      editor_ui::editor_scene::Label(card, "Title", "Editor_NoRoomForScene", kTitleFont, kTitlePos, kTitleBox);
  // Two lines: right-to-left text is wrapped before it is reordered, so its lines stay in order.
  if (auto* f = message->object().GetComponent<LocalisedTextField>()) f->doesWordWrap = true;
  s.noRoomOk = Btn(card, "Close", theme::Icon::kOk, "Editor_OK", kClosePos, theme::kEditorPopupButtonSize,
                   theme::kAction, theme::kPopupButtonFont);
  // Closes this message alone; the take and the confirm popup underneath are not touched.
  s.noRoomOk->onClick.Add([popup] { popup->Close(); });
  s.handler->noRoomPopup = popup;
  s.noRoomPopup = &popup->object();
}

// The intro and outro of whole-story playback.
void BuildVideoPlayer(EditorScreen& s) {
  constexpr Vec2 kPictureSize{1920, 1080};
  constexpr float kPauseX = -320;  // left of the stop button
  SceneObject* vp = ui::Build::Stretched(s.root, "VideoPlayer");
  ui::Build::Image(vp, "Black", ui::UiSprites::RoundedRect(), theme::kVideoBackdrop, {0, 0}, theme::kFullCover);
  ui::Image* picture = ui::Build::Image(vp, "Picture", nullptr, Color::white(), {0, 0}, kPictureSize);
  // Frames of another shape are fitted inside 1920 by 1080 without distortion, and the black image
  // behind fills what is left.
  picture->preserveAspect = true;
  picture->raycastTarget = false;
  auto* player = vp->AddComponent<ImageSequencePlayer>();
  player->imageElement = picture;
  player->m_transition = Animate(vp, "screen_inout");
  player->m_audio = vp->AddComponent<AudioSource>();
  // If there is no `UI_Audio` yet, the source is left without this mixer group.
  if (UI_Audio* audio = UI_Audio::instance()) player->m_audio->setOutputAudioMixerGroup(audio->m_mixer);
  // Stop and Pause sit above the player and stay while the scenes play between intro and outro.
  SceneObject* holder = ui::Build::Stretched(s.root, "StoryControls");
  // Places the controls directly above the player: if the player is child 7, they become child 8.
  // They are a sibling and not a child, so they do not vanish when the player is deactivated.
  holder->transform().SetSiblingIndex(vp->transform().GetSiblingIndex() + 1);
  SceneObject* controls = ui::Build::Stretched(holder, "Controls");
  // Sits on the holder, which stays active, and not on `controls`, which is switched off below.
  auto* viewer = holder->AddComponent<StoryViewerControls>();
  viewer->m_player = player;
  viewer->m_controls = controls;
  ui::Button* stop =
      Btn(controls, "Stop", theme::Icon::kStop, "Editor_Stop", {-theme::kCornerButtonInset, theme::kCornerButtonInset},
          theme::kToolButtonSize, theme::kEditorStop);
  Pin(&stop->object(), kBottomRight);
  player->m_stopButton = &stop->object();
  ui::Button* pause = Btn(controls, "Pause", theme::Icon::kPause, "Editor_Pause", {kPauseX, theme::kCornerButtonInset},
                          theme::kToolButtonSize, theme::kAction, theme::kSmallButtonFont);
  Pin(&pause->object(), kBottomRight);
  player->m_pauseButton = &pause->object();
  // Finds the button's icon by its object name so that the pause and play pictures can be swapped
  // on it. If that name changes, `m_pauseImage` stays unset and no error is raised.
  for (auto* img : pause->GetComponentsInChildren<ui::Image>(true))
    if (img->object().name() == "Icon") player->m_pauseImage = img;
  player->m_pause = Textures::LoadSprite(theme::IconPath(theme::Icon::kPause));
  player->m_play = Textures::LoadSprite(theme::IconPath(theme::Icon::kPlay));
  viewer->m_pauseLabel = pause->GetComponentInChildren<LocalisedTextField>(true);
  // Both label texts are looked up once here. Without a localisation manager they stay unset,
  // while the buttons still work.
  if (LocalisationManager* lm = LocalisationManager::instance()) {
    viewer->m_pauseText = lm->GetSharedAsset("Editor_Pause");
    viewer->m_playText = lm->GetSharedAsset("Editor_Play");
  }
  // The viewer answers the two buttons itself, for the scenes as for the intro and outro.
  player->m_buttonsSubscribed = true;
  Ref<StoryViewerControls> v(viewer);
  stop->onClick.Add([v] {
    if (v) v->Stop();
  });
  pause->onClick.Add([v] {
    if (v) v->TogglePause();
  });
  controls->SetActive(false);
  scene::content_data::ImageSequence intro, outro;
  // The frames are decoded as they play (ImageSequenceObject::Frame).
  if (scene::content_data::LoadSequences(scene::content_data::DefaultSequencesFile(), intro, outro, false)) {
    // Copies the frame paths and the clip into a shared object without loading a picture. If the
    // sequences cannot be loaded this block is skipped, and both `m_top` and `m_tail` stay as they
    // were.
    auto convert = [](const scene::content_data::ImageSequence& in, const char* name) {
      auto o = std::make_shared<ImageSequenceObject>();
      o->name = name;
      o->framePaths = in.framePaths;
      o->m_clip = in.clip;
      return o;
    };
    player->m_top = convert(intro, "intro");
    player->m_tail = convert(outro, "outro");
  }
  vp->SetActive(false);
  // Stop ends the whole story, not only its intro or outro, and leaves for the story list.
  Ref<UI_GameScreenHandler> handler(s.handler);
  // Playback is stopped before the screen changes. `RecordFullStory` is looked up at the moment of
  // stopping, so one created after this build is still found; either part is skipped if it is
  // missing.
  player->onStopped = [handler] {
    if (RecordFullStory* full = RecordFullStory::instance()) full->StopPlaying();
    if (handler) handler->GoToMyStories();
  };
  s.handler->m_videoPlayer = player;
  // Unlike the lookup in the stop callback, this link is made once, so `RecordFullStory` must
  // already exist to receive the player.
  if (RecordFullStory* full = RecordFullStory::instance()) full->sequencePlayer = player;
}

// Gives the handler a screen for each of its three exits. A panel missing from `options` is
// replaced by an empty one on the canvas, each on its own: with just a home panel supplied, the
// other two are created. The handler therefore gets no null exits.
void LinkExits(EditorScreen& s, const EditorSceneOptions& options) {
  s.homePanel = options.homePanel ? options.homePanel : Standin(s.canvas, "HomeStandin");
  s.myStoriesPanel = options.myStoriesPanel ? options.myStoriesPanel : Standin(s.canvas, "MyStoriesStandin");
  s.namePanel = options.namePanel ? options.namePanel : Standin(s.canvas, "NameStandin");
  s.handler->m_homePanel = s.homePanel;
  s.handler->m_myStoriesPanel = s.myStoriesPanel;
  s.handler->m_namePanel = s.namePanel;
}

}  // namespace editor_ui::panels
