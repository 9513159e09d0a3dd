/*
 * Builds the menu's screens and popups in code and wires their buttons to the components that act
 * on them. Small helpers make the common shapes: a full panel, a screen, a popup with a card, a
 * labelled button. The builders take the same MenuScreenSet, store in it what they make and read
 * from it what earlier ones made, so order matters. Home comes before the story list, and the
 * home, name and share pages before the information popups. The story list comes before the popups
 * that act on a story, and the story actions popup before the save popup.
 */
#include "menu_ui/MenuPanels.h"

#include "device/AndroidUtils.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Ui.h"
#include "localisation/LanguageId.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedAsset.h"
#include "localisation/LocalisedInputField.h"
#include "localisation/LocalisedLayout.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/StoreText.h"
#include "menu_ui/InterfaceSounds.h"
#include "menu_ui/NavBehaviours.h"
#include "menu_ui/UI_Carousel.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_NameStory.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "menu_ui/theme/Theme.h"

using namespace engine;
namespace B = engine::ui::Build;

namespace menu_ui::panels {
namespace {
// The label shows the text store's `key` in the interface language and follows it.
void Words(ui::Text* t, const std::string& key, bool wraps = false) { localisation::ShowStoreText(t, key, wraps); }

// Looks the label up by its child name; null for a null button or one that has no such child.
ui::Text* LabelOf(ui::Button* b) {
  auto* l = b ? b->transform().Find("Label") : nullptr;
  return l ? l->object().GetComponent<ui::Text>() : nullptr;
}

// Names the button in the interface language and puts its picture on it.
ui::Button* Say(ui::Button* b, theme::Face face, const std::string& key) {
  Words(LabelOf(b), key);
  theme::Decorate(b, face);
  return b;
}

// Gives a panel its fade and its open/close animation.
void Animate(const Context& ctx, SceneObject* o, const char* controller) {
  // Without animation the panel gets neither fade group nor Animator. menu_ui::menu::Close looks
  // for that Animator: a popup without one is force-closed at once instead of waiting for a
  // closing animation. The same happens when the controller is not found.
  if (!ctx.animated) return;
  if (!o->GetComponent<ui::CanvasGroup>()) o->AddComponent<ui::CanvasGroup>();
  if (auto c = AnimatorControllers::Get(controller)) o->AddComponent<Animator>(c);
}

// The image is the panel's background; a popup passes a dimming colour here, a screen its own
// theme colour.
SceneObject* FullPanel(SceneObject* parent, const std::string& name, Color bg) {
  SceneObject* o = B::Stretched(parent, name);
  auto* img = o->AddComponent<ui::Image>();
  img->color = bg;
  return o;
}

// Adds no screen component: the builder that asks for the panel puts its own on, such as
// UI_IntroScreen on home. Unlike a popup, the panel is left active.
SceneObject* Screen(const Context& ctx, const std::string& name, Color bg) {
  SceneObject* o = FullPanel(ctx.root, name, bg);
  Animate(ctx, o, "screen_inout");
  return o;
}

// The text is created empty and gets its words from the store by key, so passing a plain sentence
// as `key` would not do.
ui::Text* Label(SceneObject* parent, const std::string& name, const std::string& key, int size, Vec2 pos, Vec2 box,
                Color c = theme::kInk, bool wraps = false) {
  auto* t = B::Text(parent, name, "", size, c, pos, box);
  Words(t, key, wraps);
  return t;
}

// A dimmed full-screen popup with a card in the middle; returns the popup object, the card in `card`.
SceneObject* Popup(const Context& ctx, const std::string& name, const std::string& messageKey, SceneObject*& card,
                   Vec2 size = theme::kPopupSize, bool plainScreen = true, const char* controller = "popup_inout") {
  // The whole-screen object is the popup and the card is its child, so opening, closing and
  // animating work on the dimming and the card together.
  SceneObject* o = FullPanel(ctx.root, name, theme::kDim);
  Animate(ctx, o, controller);
  card = &theme::Card(o, "Card", theme::kPanel, {0, 0}, size)->object();
  // Positions count from the card's centre, so half the height minus the distance from the top
  // gives the message's place, whatever size the caller chose.
  Label(card, "Message", messageKey, theme::kPopupMessageFont, {0, size.y / 2 - theme::kPopupMessageFromTop},
        {size.x - theme::kPopupMessageInset, theme::kPopupMessageHeight}, theme::kInk, true);
  // A caller that puts its own component on the popup passes false, as the story actions and save
  // popups do; menu_ui::menu::Close needs a switchable screen on the object to do more than
  // deactivate it.
  if (plainScreen) o->AddComponent<MenuScreen>();
  // Hidden until something opens it; this comes after the parts are in place.
  o->SetActive(false);
  return o;
}

// The places of a popup's buttons: one in the middle, or a pair.
constexpr Vec2 kSoleButtonPos{0, theme::kPopupButtonsY};
// `side` is -1 for the left place and 1 for the right one; both share the height of the sole
// button.
constexpr Vec2 ChoicePos(int side) { return {side * theme::kChoiceButtonsX, theme::kPopupButtonsY}; }

// A popup with one button that closes it.
SceneObject* InfoPopup(const Context& ctx, const std::string& name, const std::string& messageKey,
                       const std::string& okKey) {
  // Popup fills this in through its reference parameter; the button has to hang on the card, not
  // on the dimmed background.
  SceneObject* card = nullptr;
  SceneObject* o = Popup(ctx, name, messageKey, card);
  auto* ok =
      Say(B::Button(card, "OK", "", kSoleButtonPos, theme::kPopupButtonSize, theme::kGo), theme::Icon::kOk, okKey);
  // The handler keeps a Ref rather than the raw pointer, and Close returns at once when that Ref
  // gives null.
  Ref<SceneObject> self(o);
  ok->onClick.Add([self] { menu_ui::menu::Close(self.get()); });
  return o;
}

// Returns a recipe, not a button: the function inside furnishes the root object it is handed. The
// constants are static so that the lambda can use them without capturing, also after this function
// has returned.
Template StoryButtonTemplate() {
  static constexpr Vec2 kPreviewPos{0, 30};
  static constexpr Vec2 kPreviewSize{370, 208};
  static constexpr Vec2 kTitlePos{0, -112};
  static constexpr Vec2 kTitleBox{380, 56};
  static constexpr Vec2 kDeletePos{170, 115};  // the top-right corner
  return Template{"menu_story_button", [](SceneObject& root) {
                    auto& rt = ui::RectOf(root);
                    rt.sizeDelta = theme::kStoryCardSize;
                    auto* card = root.AddComponent<ui::Image>();
                    card->sprite = ui::UiSprites::RoundedRect();
                    // Sliced drawing stretches the middle of the sprite and keeps its corners in
                    // shape, so the small rounded picture can fill the whole card.
                    card->type = ui::Image::Type::Sliced;
                    card->color = theme::kStoryCard;
                    auto* main = root.AddComponent<ui::Button>();
                    main->targetGraphic = Ref<ui::Graphic>(card);
                    auto* preview = B::Image(&root, "Preview", nullptr, Color::white(), kPreviewPos, kPreviewSize);
                    preview->preserveAspect = true;
                    // The picture covers much of the card but takes no pointer hits, so a press on
                    // it lands on the card, which is the main button's graphic.
                    preview->raycastTarget = false;
                    auto* title =
                        B::Text(&root, "Title", "", theme::kStoryTitleFont, theme::kInk, kTitlePos, kTitleBox);
                    title->horizontalOverflow = ui::HorizontalWrapMode::Wrap;
                    // A long title wraps and then shrinks to fit its box, from the normal title
                    // size down to the minimum set below and no further.
                    title->resizeTextForBestFit = true;
                    title->resizeTextMinSize = theme::kStoryTitleMinFont;
                    title->resizeTextMaxSize = theme::kStoryTitleFont;
                    // Created after the picture so that it draws on top of it: the picture reaches
                    // up to x 185 and y 134, and this button is centred at 170, 115, right over
                    // that corner.
                    auto* del = B::Button(&root, "Delete", nullptr, kDeletePos, theme::kCloseButtonSize, theme::kStop);
                    theme::Decorate(del, {theme::Icon::kBin, theme::ButtonRole::kDestructive});
                    // The component is handed its parts here; a part added to the card that it
                    // should fill in has to be passed on in the same way.
                    auto* b = root.AddComponent<UI_StorySelectButton>();
                    b->m_butt = main;
                    b->m_delete = del;
                    b->m_title = title;
                    b->m_bg = preview;
                    menu_ui::sounds::GiveClickSounds(root, menu_ui::sounds::Library(menu_ui::sounds::kButtons));
                  }};
}

// The empty slot that starts a new story. It has the same size as a story card, so both sit alike
// in the list's grid.
Template NewButtonTemplate() {
  static constexpr Vec2 kPlusPos{0, 30};
  static constexpr Vec2 kPlusBox{300, 180};
  static constexpr Vec2 kLabelPos{0, -100};
  static constexpr Vec2 kLabelBox{380, 80};
  return Template{"menu_new_story_button", [](SceneObject& root) {
                    auto& rt = ui::RectOf(root);
                    rt.sizeDelta = theme::kStoryCardSize;
                    auto* card = root.AddComponent<ui::Image>();
                    card->sprite = ui::UiSprites::RoundedRect();
                    card->type = ui::Image::Type::Sliced;
                    card->color = theme::kEmptySlot;
                    auto* b = root.AddComponent<ui::Button>();
                    b->targetGraphic = Ref<ui::Graphic>(card);
                    auto* plus =
                        B::Image(&root, "Plus", engine::Textures::LoadSprite(theme::IconPath(theme::Icon::kNewStory)),
                                 Color::white(), kPlusPos, kPlusBox);
                    plus->preserveAspect = true;
                    plus->raycastTarget = false;
                    // The plus was placed by hand instead of through Decorate, so the button's
                    // look is told about its icon here.
                    b->object().AddComponent<theme::ButtonLook>()->icon = theme::Icon::kNewStory;
                    Words(B::Text(&root, "Label", "", theme::kSlotLabelFont, theme::kInk, kLabelPos, kLabelBox),
                          "MyStories_NewStory");
                    root.AddComponent<UI_StoryNewButton>()->m_button = b;
                    menu_ui::sounds::GiveClickSound(root);
                  }};
}

constexpr Vec2 kTipPageSize{1000, 380};
// The strip's width, the pages and the dots all count by this. Raising it also takes another entry
// in tipColors, which is indexed by page, and another Home_Tip text in the store.
constexpr int kTipPages = 3;

// The tips, one page each, in a row on `strip`.
void BuildTipPages(SceneObject* strip) {
  constexpr Vec2 kIconPos{-330, 0};
  constexpr Vec2 kIconSize{220, 220};
  constexpr Vec2 kTipPos{90, 0};
  constexpr Vec2 kTipBox{560, 300};
  const Color tipColors[] = {theme::kAccent, theme::kGo, theme::kAction};
  for (int i = 0; i < kTipPages; ++i) {
    SceneObject* page = B::Node(strip, "Page" + std::to_string(i), {0, 0}, kTipPageSize);
    // The row layout reads the page's wish from here: the full size of the window, so that one
    // page fills it exactly.
    auto* le = page->AddComponent<ui::LayoutElement>();
    le->preferredWidth = kTipPageSize.x;
    le->preferredHeight = kTipPageSize.y;
    auto* icon = B::Image(page, "Icon", ui::UiSprites::Icon(i, tipColors[i]), Color::white(), kIconPos, kIconSize);
    // Pages count from 0 but the texts from 1, so page 0 shows Home_Tip1 and page 2 shows
    // Home_Tip3.
    auto* tip =
        Label(page, "Tip", "Home_Tip" + std::to_string(i + 1), theme::kTipFont, kTipPos, kTipBox, theme::kInk, true);
    // Read from the right in Arabic: the words first, the picture after them.
    page->AddComponent<LocalisedMirror>()->m_mirrored = {Ref<SceneObject>(&icon->object()),
                                                         Ref<SceneObject>(&tip->object())};
  }
}

// A dot per page under the carousel; the current page's dot stands out.
void BuildCarouselDots(SceneObject* home, UI_Carousel* car) {
  constexpr float kDotStep = 110;
  constexpr float kDotsY = -170;
  constexpr Vec2 kDotSize{60, 60};
  for (int i = 0; i < kTipPages; ++i) {
    // With a step of 110 the three dots sit at -110, 0 and 110. The row is centred for three
    // pages; another count needs another starting point.
    auto* dot = B::Button(home, "Page" + std::to_string(i) + "Dot", nullptr, {-kDotStep + kDotStep * i, kDotsY},
                          kDotSize, Color::white());
    dot->GetComponent<ui::Image>()->sprite = ui::UiSprites::Knob();
    dot->GetComponent<ui::Image>()->type = ui::Image::Type::Simple;
    // The dot knows its carousel and page, and the carousel keeps the dots in page order; both
    // directions are set here.
    auto* cb = dot->object().AddComponent<UI_CarouselButton>();
    cb->myCarousel = car;
    cb->index = i;
    car->m_carouselButtons.emplace_back(cb);
  }
}

// Tips carousel: pages laid out side by side inside a masked window, arrows at its sides
// and the dots under it.
UI_Carousel* BuildTipsCarousel(SceneObject* home) {
  constexpr Vec2 kWindowPos{0, 60};
  constexpr float kStripWidth = kTipPageSize.x * kTipPages;
  constexpr float kSnapTime = 8;
  constexpr float kArrowX = 440;
  constexpr Vec2 kArrowSize{100, 140};
  auto* window = theme::Card(home, "Carousel", theme::kGlass, kWindowPos, kTipPageSize);
  // Clips the strip to the window. Three pages of 1000 make a strip of 3000, of which one page
  // shows at a time.
  window->object().AddComponent<ui::Mask>();
  SceneObject* strip = B::Node(&window->object(), "Pages", {0, 0}, {kStripWidth, kTipPageSize.y}, {0, 0.5f});
  // With anchor and pivot on the left edge, position 0 shows the first page, and the third one
  // shows when the strip stands at -2000.
  ui::RectOf(*strip).pivot = {0, 0.5f};
  auto* row = strip->AddComponent<ui::HorizontalLayoutGroup>();
  row->childAlignment = ui::TextAnchor::MiddleLeft;
  BuildTipPages(strip);
  auto* car = window->object().AddComponent<UI_Carousel>();
  car->m_PanelScroll = strip;
  // The strip hangs from its left edge: later pages are reached by moving it left.
  car->zeroToPositive = false;
  car->snapTime = kSnapTime;
  // The arrows are children of the masked window, so they must fit inside it: centred at 440 and
  // 100 wide they end at 490, within the window's half width of 500. Being made after the strip,
  // they draw over the pages.
  auto* left = B::Button(&window->object(), "Left", nullptr, {-kArrowX, 0}, kArrowSize, theme::kAction);
  auto* right = B::Button(&window->object(), "Right", nullptr, {kArrowX, 0}, kArrowSize, theme::kAction);
  theme::Decorate(left, theme::Icon::kLeft);
  theme::Decorate(right, theme::Icon::kRight);
  car->m_leftButton = &left->object();
  car->m_rightButton = &right->object();
  Ref<UI_Carousel> cr(car);
  left->onClick.Add([cr] {
    if (cr) cr->shiftLeft();
  });
  right->onClick.Add([cr] {
    if (cr) cr->shiftRight();
  });
  // The dots hang on home and not on the window, because the mask would cut them off: the window
  // ends at 60 - 190 = -130, and the dots start at -170 + 30 = -140.
  BuildCarouselDots(home, car);
  window->object().AddComponent<UI_CarouselDirection>()->m_carousel = car;
  return car;
}

// The how-to popup shows the picture for the device's system, between its words and its OK.
void AddShareHowToPicture(SceneObject* popup) {
  constexpr Vec2 kPicturePos{0, -40};
  constexpr Vec2 kPictureSize{110, 110};
  constexpr float kMessageTop = 30;  // the card's top edge to the words
  constexpr float kMessageHeight = 230;
  SceneObject* card = popup->transform().Find("Card") ? &popup->transform().Find("Card")->object() : nullptr;
  auto* how = popup->AddComponent<UI_ShareHowToScreen>();
  if (card) how->m_display = B::Image(card, "Picture", nullptr, Color::white(), kPicturePos, kPictureSize);
  // One folder picture serves both fields.
  how->m_android = engine::Textures::LoadSprite(theme::IconPath(theme::Icon::kFolder));
  how->m_iOS = how->m_android;
  if (card) {
    // The words above the picture, never under it.
    auto& mr = ui::RectOf(card->transform().Find("Message")->object());
    // The message is made taller and placed by its top edge: 30 below the card's top, then half of
    // 230 more to its centre, which is 145 below the top. Its lower end is thus 260 below the top,
    // while the picture's upper edge lies at -40 + 55 = 15 above the card's centre.
    mr.sizeDelta.y = kMessageHeight;
    mr.anchoredPosition.y = theme::kPopupSize.y / 2 - kMessageTop - kMessageHeight / 2;
  }
}

// From the finished video on to the share screen: a share button beside the OK.
void AddVideoSavedShare(SceneObject* popup, SceneObject* shareScreen) {
  constexpr float kPairX = 200;
  // Card and OK are found by the names that Popup and InfoPopup give them; rename them there and
  // here together.
  SceneObject* card = &popup->transform().Find("Card")->object();
  // The OK was made for the middle, so it moves left to make room. Its closing handler stays as
  // InfoPopup added it.
  ui::RectOf(card->transform().Find("OK")->object()).anchoredPosition = {-kPairX, theme::kPopupButtonsY};
  auto* toShare =
      Say(B::Button(card, "Share", "", {kPairX, theme::kPopupButtonsY}, theme::kPopupButtonSize, theme::kAccent),
          theme::Icon::kShare, "Share_Share");
  popup->AddComponent<LocalisedMirror>()->m_mirrored = {Ref<SceneObject>(&card->transform().Find("OK")->object()),
                                                        Ref<SceneObject>(&toShare->object())};
  Ref<SceneObject> pop(popup), shareObj(shareScreen);
  // The popup is closed before the switch, so it does not stay open over the share screen.
  toShare->onClick.Add([pop, shareObj] {
    menu_ui::menu::Close(pop.get());
    menu_ui::menu::GoToScreen(shareObj.get());
  });
}
}  // namespace

// Takes the editor's panel when the caller has one. Otherwise an empty screen stands in, so that
// s.editor is set and going to the editor has a target in both cases.
void BuildEditorStandin(const Context& ctx, const MenuBuildOptions& options, MenuScreenSet& s) {
  s.editor = options.editorScreen;
  if (!s.editor) {
    s.editor = B::Stretched(ctx.root, "EditorScreen");
    s.editor->AddComponent<MenuScreen>();
  }
}

// Home's way back into the story made last: shown while there is one to open.
void BuildContinueButton(MenuScreenSet& s) {
  constexpr Vec2 kSize{440, 130};
  constexpr Vec2 kInset{40, 30};  // from the top-right corner, at any shape of window
  ui::Button* b = B::Button(s.home, "Continue", "", {0, 0}, kSize, theme::kAction);
  auto& r = ui::RectOf(b->object());
  // Both anchors sit on the top-right corner, and the offsets place the button's centre: 40 + 220
  // = 260 to the left and 30 + 65 = 95 down. The margins therefore hold when the window changes
  // shape.
  r.anchorMin = r.anchorMax = {1, 1};
  r.anchoredPosition = {-kInset.x - kSize.x / 2, -kInset.y - kSize.y / 2};
  Words(LabelOf(b), "Home_Continue");
  theme::Decorate(b, theme::Icon::kEdit);
  Ref<UI_IntroScreen> intro(s.intro);
  b->onClick.Add([intro] {
    if (intro) intro->LoadGame();
  });
  // The intro component gets the object to show or hide, which is why home must have its component
  // before this is called. It starts hidden.
  s.intro->m_loadButton = &b->object();
  b->object().SetActive(false);
}

// Builds home and leaves its two main buttons in the set without click handlers; the screens are
// connected elsewhere, through the pointers stored here.
void BuildHome(const Context& ctx, MenuScreenSet& s) {
  constexpr Vec2 kTitlePos{0, 400};
  constexpr Vec2 kTitleBox{1400, 260};  // tall enough for the Arabic font's lines
  constexpr float kMainButtonsX = 330;  // the two main buttons sit at plus and minus this
  constexpr float kMainButtonsY = -360;
  s.home = Screen(ctx, "HomeScreen", theme::kHomeBackground);
  Label(s.home, "Title", "App_Name", theme::kBrandFont, kTitlePos, kTitleBox, theme::kOnDark);
  s.carousel = BuildTipsCarousel(s.home);
  // The two main buttons in a row that reads from the right in Arabic.
  SceneObject* row = B::Node(s.home, "MainButtons", {0, kMainButtonsY},
                             {2 * kMainButtonsX + theme::kMainButtonSize.x, theme::kMainButtonSize.y});
  auto* rowLayout = row->AddComponent<ui::HorizontalLayoutGroup>();
  // The layout puts this gap between the buttons' edges, so the button width is taken off to keep
  // the centres 2 * 330 = 660 apart, whatever the width.
  rowLayout->spacing = 2 * kMainButtonsX - theme::kMainButtonSize.x;
  rowLayout->childAlignment = ui::TextAnchor::MiddleCenter;
  // The layout places the buttons but leaves their size alone; with control or forced expansion
  // on, it would resize them.
  rowLayout->childControlWidth = rowLayout->childControlHeight = false;
  rowLayout->childForceExpandWidth = rowLayout->childForceExpandHeight = false;
  row->AddComponent<LocalisedLayoutGroup>();
  s.newStoryButton = Say(B::Button(row, "NewStory", "", {0, 0}, theme::kMainButtonSize, theme::kGo),
                         theme::Icon::kNewStory, "Home_NewStory");
  s.myStoriesButton = Say(B::Button(row, "MyStories", "", {0, 0}, theme::kMainButtonSize, theme::kAction),
                          theme::Icon::kMyStories, "Home_MyStories");
  s.intro = s.home->AddComponent<UI_IntroScreen>();
  BuildContinueButton(s);
}

// Needs s.intro from BuildHome, since the pointer is copied into the story list at the end. The
// popups that work on a story are added to the list later by their own builders.
void BuildMyStories(const Context& ctx, MenuScreenSet& s) {
  constexpr Vec2 kTitleBox{1200, 200};
  constexpr Vec2 kHomeSize{280, 120};
  constexpr Vec2 kHomeInset{40, 30};  // from the top-left corner, at any shape of window
  constexpr float kHeaderHeight = 200;
  constexpr float kListSideInset = 60;
  constexpr float kListBottomInset = 20;
  constexpr Vec2 kCardSpacing{30, 40};
  constexpr int kPadTop = 20;
  constexpr int kPadLeft = 5;
  constexpr Color kSeeThrough{1, 1, 1, 0};  // the list draws no background of its own
  s.myStories = Screen(ctx, "MyStoriesScreen", theme::kMyStoriesBackground);
  Label(s.myStories, "Title", "MyStories_Title", theme::kScreenTitleFont, {0, 0}, kTitleBox);
  s.storiesHomeButton =
      Say(B::Button(s.myStories, "Home", "", {0, 0}, kHomeSize, theme::kAction), theme::Icon::kHome, "MyStories_Home");
  {
    auto& hr = ui::RectOf(s.storiesHomeButton->object());
    // Anchored to the top-left corner, with the centre at 40 + 140 = 180 across and 30 + 60 = 90
    // down. The title is anchored to the middle of the top edge, 100 down, which is half the
    // header.
    hr.anchorMin = hr.anchorMax = {0, 1};
    hr.anchoredPosition = {kHomeInset.x + kHomeSize.x / 2, -kHomeInset.y - kHomeSize.y / 2};
    auto& tr = ui::RectOf(s.myStories->transform().Find("Title")->object());
    tr.anchorMin = tr.anchorMax = {0.5f, 1};
    tr.anchoredPosition = {0, -kHeaderHeight / 2};
  }
  // The list fills the screen under the header; as many columns as fit the width.
  auto* view = B::ScrollView(s.myStories, "Stories", {0, 0}, {0, 0}, false, true, true);
  {
    auto& lr = ui::RectOf(view->object());
    // The anchors span the whole screen and the offsets cut the margins: 60 at both sides, 20 at
    // the bottom and the header's 200 at the top. A screen 1920 wide gives a list 1800 wide.
    lr.anchorMin = {0, 0};
    lr.anchorMax = {1, 1};
    lr.setOffsetMin({kListSideInset, kListBottomInset});
    lr.setOffsetMax({-kListSideInset, -kHeaderHeight});
  }
  view->GetComponent<ui::Image>()->color = kSeeThrough;
  SceneObject* holder = &view->content->object();
  auto* grid = holder->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = theme::kStoryCardSize;
  grid->spacing = kCardSpacing;
  // No fixed number of columns: the grid works it out from the width, the cell size and the
  // spacing.
  grid->constraint = ui::GridLayoutGroup::Constraint::Flexible;
  grid->childAlignment = ui::TextAnchor::UpperCenter;
  grid->padding.top = kPadTop;
  grid->padding.left = kPadLeft;
  // Arabic fills the shelf from the right.
  holder->AddComponent<LocalisedLayoutGroup>();
  s.stories = s.myStories->AddComponent<UI_StorySelect>();
  s.stories->m_storyButton = StoryButtonTemplate();
  s.stories->m_newButton = NewButtonTemplate();
  // The holder is the scroll view's content, so the cards placed in it scroll and are laid out by
  // the grid.
  s.stories->m_storyHolder = holder;
  s.stories->m_intro = s.intro;
}

// Builds the page where a story gets its name. UI_NameStory receives the field, the button, its
// picture and the refusal text; the popup that confirms saving is added later by BuildInfoPopups.
void BuildNamePage(const Context& ctx, const MenuBuildOptions& options, MenuScreenSet& s) {
  constexpr Vec2 kBoxPos{0, 60};
  constexpr Vec2 kBoxSize{1400, 700};
  constexpr Vec2 kTitlePos{0, 250};
  constexpr Vec2 kTitleBox{1300, 200};
  constexpr float kFieldRowY = 40;
  constexpr Vec2 kFieldPos{-110, kFieldRowY};
  constexpr Vec2 kFieldSize{1080, 150};
  constexpr int kFieldFont = 60;
  // The field is 1080 wide around -110 and ends at 430; the button is 170 wide around 560 and
  // starts at 475, which leaves 45 between them.
  constexpr Vec2 kConfirmPos{560, kFieldRowY};  // right of the field
  constexpr Vec2 kConfirmSize{170, 150};
  constexpr Vec2 kTickSize{110, 110};
  constexpr Vec2 kRefusedPos{0, -110};
  constexpr Vec2 kRefusedBox{1300, 80};
  s.naming = Screen(ctx, "NameStoryScreen", theme::kNameBackground);
  SceneObject* nameBox = B::Node(s.naming, "Box", kBoxPos, kBoxSize);
  Label(nameBox, "Title", "NameStory_Title", theme::kScreenTitleFont, kTitlePos, kTitleBox);
  s.nameField = B::InputField(nameBox, "Name", "", kFieldPos, kFieldSize, kFieldFont);
  Words(dynamic_cast<ui::Text*>(s.nameField->placeholder.get()), "NameStory_Placeholder");
  auto* confirm = B::Button(nameBox, "Confirm", nullptr, kConfirmPos, kConfirmSize, theme::kGo);
  auto* tick = B::Image(&confirm->object(), "Tick", engine::Textures::LoadSprite(theme::IconPath(theme::Icon::kOk)),
                        Color::white(), {0, 0}, kTickSize);
  tick->preserveAspect = true;
  // The look gets its role directly, as Decorate is not used here: the picture on this button is
  // swapped by UI_NameStory and has to be an image of its own.
  confirm->object().AddComponent<theme::ButtonLook>()->role = theme::ButtonRole::kKeep;
  tick->raycastTarget = false;
  // The tick follows the reading: right of the field, left of it in Arabic.
  nameBox->AddComponent<LocalisedMirror>()->m_mirrored = {Ref<SceneObject>(&s.nameField->object()),
                                                          Ref<SceneObject>(&confirm->object())};
  auto* bad =
      Label(nameBox, "BadName", "NameStory_Refused", theme::kNoticeFont, kRefusedPos, kRefusedBox, theme::kStop);
  // Hidden at first; the words appear when a name is refused.
  bad->object().SetActive(false);
  s.name = s.naming->AddComponent<UI_NameStory>();
  s.name->m_confirmButton = confirm;
  s.name->m_inputField = s.nameField;
  s.name->m_badLanguageText = &bad->object();
  s.name->m_buttonImage = tick;
  // A refused name shows "no" on the grey button, beside the words saying why.
  s.name->m_tick = engine::Textures::LoadSprite(theme::IconPath(theme::Icon::kOk));
  s.name->m_cross = engine::Textures::LoadSprite(theme::IconPath(theme::Icon::kNo));
  // A caller's own word lists replace the built-in ones, they are not merged; an empty set means
  // the built-in ones.
  s.name->m_lists = options.wordLists.empty() ? LoadBuiltInWordLists() : options.wordLists;
  s.nameField->object().AddComponent<LocalisedText>()->m_text = s.nameField->textComponent;
  {
    // Arabic letters are shown joined, right to left, over the typed text under any interface
    // language; the name itself stays as typed.
    ui::Text* own = s.nameField->textComponent.get();
    // A sibling of the field's own text with the same font size, colour and rectangle, so the
    // shaped letters lie exactly where the typed ones are. The rectangle is copied by hand below
    // because the text is created with size zero.
    ui::Text* shaped = B::Text(&own->transform().parent()->object(), "ArabicDisplay", "", own->fontSize, own->color,
                               {0, 0}, {0, 0}, ui::TextAnchor::MiddleRight);
    auto& ort = ui::RectOf(own->object());
    auto& srt = ui::RectOf(shaped->object());
    srt.anchorMin = ort.anchorMin;
    srt.anchorMax = ort.anchorMax;
    srt.sizeDelta = ort.sizeDelta;
    srt.anchoredPosition = ort.anchoredPosition;
    // Lies over the field, so it must not take the presses meant for it.
    shaped->raycastTarget = false;
    shaped->object().SetActive(false);
    auto* input = s.nameField->object().AddComponent<LocalisedInputField>();
    input->m_field = s.nameField;
    input->m_arabicDisplay = shaped;
  }
  // The box rises above the on-screen keyboard while the name is typed.
  auto* trig = s.naming->AddComponent<NameStory_AnimTrigger>();
  // The Animator goes on the inner box because the page itself already carries the one that fades
  // the screen. Without animation the trigger is still there, with its m_anim left unset.
  if (ctx.animated) {
    if (auto c = AnimatorControllers::Get("name_story")) trig->m_anim = nameBox->AddComponent<Animator>(c);
  }
}

// Builds the share page. Two of the component's references, the confirmation and the how-to popup,
// are still missing at the end and are filled in by BuildInfoPopups.
void BuildSharePage(const Context& ctx, const MenuBuildOptions& options, MenuScreenSet& s) {
  constexpr Vec2 kTitlePos{0, 330};
  constexpr Vec2 kTitleBox{1500, 200};
  // With buttons 440 wide at -520, 0 and 520 the gaps are 80 each.
  constexpr float kChoiceX = 520;  // share and done sit at plus and minus this, copy between
  constexpr Vec2 kChoiceSize{440, 170};
  constexpr Vec2 kHowToPos{0, -260};
  constexpr Vec2 kHowToSize{640, 140};
  s.share = Screen(ctx, "ShareScreen", theme::kShareBackground);
  Label(s.share, "Title", "Share_Title", theme::kScreenTitleFont, kTitlePos, kTitleBox);
  auto* doShare =
      Say(B::Button(s.share, "Share", "", {-kChoiceX, 0}, kChoiceSize, theme::kGo), theme::Icon::kShare, "Share_Share");
  auto* cancelShare =
      Say(B::Button(s.share, "Cancel", "", {kChoiceX, 0}, kChoiceSize, theme::kAction), theme::Icon::kOk, "Share_Done");
  auto* howTo = Say(B::Button(s.share, "HowTo", "", kHowToPos, kHowToSize, theme::kAccent), theme::Icon::kHelp,
                    "Share_Instructions");
  auto* copy =
      Say(B::Button(s.share, "Copy", "", {0, 0}, kChoiceSize, theme::kAction), theme::Icon::kCopy, "Share_Copy");
  // Share and done trade sides in Arabic.
  auto* shareMirror = s.share->AddComponent<LocalisedMirror>();
  // Copy and the how-to button stand on the centre line, where mirroring would change nothing, so
  // they are not listed.
  shareMirror->m_mirrored = {Ref<SceneObject>(&doShare->object()), Ref<SceneObject>(&cancelShare->object())};
  s.shareScreen = s.share->AddComponent<UI_ShareScreen>();
  s.shareScreen->m_copy = copy;
  s.shareScreen->m_doShare = doShare;
  s.shareScreen->m_cancelShare = cancelShare;
  s.shareScreen->m_instructions = howTo;
  s.shareScreen->m_ageGate = options.ageGate;
  // Called by hand, after the buttons and the age gate are assigned; moved further up it would run
  // with those fields unset.
  s.shareScreen->OnEnable();
}

// Makes the one-button popups and hands them to the screens that open them. It reaches into the
// home, name and share components, so those pages must exist by now.
void BuildInfoPopups(const Context& ctx, MenuScreenSet& s) {
  s.tooManyStories = InfoPopup(ctx, "TooManyStoriesPopup", "TooManyStories_Text", "TooManyStories_OK");
  s.confirmSavePopup = InfoPopup(ctx, "StorySavedPopup", "ConfirmSave_Text", "ConfirmSave_OK");
  s.downloadFinishedPopup = InfoPopup(ctx, "VideoSavedPopup", "DownloadFinished_Text", "DownloadFinished_OK");
  s.storageErrorPopup = InfoPopup(ctx, "StorageFullPopup", "StorageError_Text", "StorageError_OK");
  // This popup and the how-to share the OK text of the saved popup: a change to ConfirmSave_OK in
  // the store shows in all three.
  s.shareConfirmPopup = InfoPopup(ctx, "ShareConfirmPopup", "Share_FolderOpens", "ConfirmSave_OK");
  s.shareHowTo = InfoPopup(ctx, "ShareHowToPopup", "Share_HowToDesktop", "ConfirmSave_OK");
  AddShareHowToPicture(s.shareHowTo);
  // Needs s.share for the button that leads there, so the share page has to be built before.
  AddVideoSavedShare(s.downloadFinishedPopup, s.share);
  s.shareScreen->m_confirmPopup = s.shareConfirmPopup;
  {
    // The confirmation became the current screen; its OK leads back where sharing began.
    auto* ok = s.shareConfirmPopup->transform().Find("Card/OK")->object().GetComponent<ui::Button>();
    // This adds to the closing handler from InfoPopup and does not replace it: the OK both closes
    // the popup and runs CancelButton.
    Ref<UI_ShareScreen> sh(s.shareScreen);
    ok->onClick.Add([sh] {
      if (sh) sh->CancelButton();
    });
  }
  s.intro->m_tooManyStories = s.tooManyStories;
  s.name->m_confirmSavePopup = s.confirmSavePopup;
  s.shareScreen->m_instructionsPopup = s.shareHowTo;
}

// Builds the popup that asks what to do with a chosen story. It needs s.stories, and the save
// popup later hangs itself on the component made here.
void BuildStoryActionsPopup(const Context& ctx, MenuScreenSet& s) {
  constexpr Vec2 kCardSize{1300, 620};
  constexpr float kButtonStep = 330;  // three buttons centred on the card
  constexpr float kButtonsY = -40;
  constexpr Vec2 kButtonSize{290, 150};
  // Delete keeps away from the others: smaller, in the bottom-left corner.
  constexpr Vec2 kDeletePos{-470, -240};
  constexpr Vec2 kDeleteSize{240, 110};
  constexpr Vec2 kClosePos{590, 250};  // the card's top-right corner
  // Slots 0, 1 and 2 give -330, 0 and 330; buttons 290 wide leave gaps of 40.
  auto at = [](int slot) { return Vec2{kButtonStep * (slot - 1.0f), kButtonsY}; };
  SceneObject* card = nullptr;
  // No plain MenuScreen here, as UI_LoadStoryPopup is the component of this popup.
  SceneObject* o = Popup(ctx, "StoryActionsPopup", "StoryAction_Question", card, kCardSize, false);
  s.actions = o->AddComponent<UI_LoadStoryPopup>();
  s.actions->m_play =
      Say(B::Button(card, "Play", "", at(0), kButtonSize, theme::kGo), theme::Icon::kPlay, "StoryAction_Play");
  s.actions->m_edit =
      Say(B::Button(card, "Edit", "", at(1), kButtonSize, theme::kAction), theme::Icon::kEdit, "StoryAction_Edit");
  s.actions->m_download = Say(B::Button(card, "Save", "", at(2), kButtonSize, theme::kAccent),
                              {theme::Icon::kVideo, theme::ButtonRole::kKeep}, "StoryAction_SaveToDevice");
  s.actions->m_delete = Say(B::Button(card, "Delete", "", kDeletePos, kDeleteSize, theme::kStop),
                            {theme::Icon::kDelete, theme::ButtonRole::kDestructive}, "StoryAction_Delete");
  // Read from the right in Arabic: play first on the right, delete and close change corners.
  auto* actionsMirror = o->AddComponent<LocalisedMirror>();
  for (ui::Button* b :
       {s.actions->m_play.get(), s.actions->m_edit.get(), s.actions->m_download.get(), s.actions->m_delete.get()})
    actionsMirror->m_mirrored.emplace_back(&b->object());
  s.actionsClose = B::Button(card, "Close", nullptr, kClosePos, theme::kCloseButtonSize, theme::kInk);
  theme::Decorate(s.actionsClose, theme::Icon::kClose);
  Ref<UI_LoadStoryPopup> a(s.actions);
  s.actionsClose->onClick.Add([a] {
    if (a) menu_ui::menu::Close(&a->object());
  });
  // The links go both ways: the popup acts on the list, and the list opens the popup.
  s.actions->m_load = s.stories;
  s.stories->m_popup = s.actions;
}

// Builds the question before a story is deleted. The popup holds no story itself; it acts through
// the story list, which must have been built.
void BuildDeletePopup(const Context& ctx, MenuScreenSet& s) {
  SceneObject* card = nullptr;
  s.deletePopup = Popup(ctx, "DeletePopup", "DeleteStory_Question", card);
  // The deleting answer has its own place and size in the theme instead of those of ChoicePos, so
  // the two answers can be told apart by more than colour.
  s.deleteConfirm = Say(B::Button(card, "Yes", "", {-theme::kDestroyButtonsX, theme::kPopupButtonsY},
                                  theme::kDestroyButtonSize, theme::kStop),
                        {theme::Icon::kDelete, theme::ButtonRole::kDestructive}, "DeleteStory_Yes");
  s.deleteCancel = Say(B::Button(card, "No", "", ChoicePos(1), theme::kChoiceButtonSize, theme::kGo),
                       {theme::Icon::kKeep, theme::ButtonRole::kKeep}, "DeleteStory_No");
  auto* deleteMirror = s.deletePopup->AddComponent<LocalisedMirror>();
  deleteMirror->m_mirrored = {Ref<SceneObject>(&s.deleteConfirm->object()),
                              Ref<SceneObject>(&s.deleteCancel->object())};
  Ref<UI_StorySelect> st(s.stories);
  Ref<SceneObject> pop(s.deletePopup);
  // The deletion runs while the popup is still open, and the popup closes even when the list is
  // gone.
  s.deleteConfirm->onClick.Add([st, pop] {
    if (st) st->DeleteCurrent();
    menu_ui::menu::Close(pop.get());
  });
  s.deleteCancel->onClick.Add([pop] { menu_ui::menu::Close(pop.get()); });
  s.stories->m_deletePopup = s.deletePopup;
}

// Builds the question before a story is saved as a video. It needs both the story list and the
// story actions popup, whose m_downloadToDevicePopup is set at the end.
void BuildSaveToDevicePopup(const Context& ctx, MenuScreenSet& s) {
  constexpr Vec2 kMakeVideoSize{380, 140};  // the longer answer
  SceneObject* card = nullptr;
  SceneObject* o =
      Popup(ctx, "SaveToDevicePopup", "SaveToDevice_Prompt", card, theme::kPopupSize, false, "download_popup");
  s.download = o->AddComponent<UI_DownloadToDevicePopup>();
  s.download->m_load = s.stories;
  // No click handler is added here; the button is handed to the popup's component instead.
  s.download->m_confirmButton = Say(B::Button(card, "Yes", "", ChoicePos(-1), kMakeVideoSize, theme::kGo),
                                    {theme::Icon::kVideo, theme::ButtonRole::kKeep}, "SaveToDevice_Confirm");
  s.downloadCancel = Say(B::Button(card, "No", "", ChoicePos(1), theme::kChoiceButtonSize, theme::kAction),
                         theme::Icon::kNo, "SaveToDevice_Cancel");
  Ref<UI_DownloadToDevicePopup> d(s.download);
  s.downloadCancel->onClick.Add([d] {
    // Both calls below reach through this reference, so an empty one ends the handler here.
    if (!d) return;
    menu_ui::menu::Close(&d->object());
    // Without a closing animation the hook's moment is now.
    if (!d->GetComponent<Animator>()) UI_StartDownloadRecording::Raise(&d->object());
  });
  // The film's size: today's, or HD when ticked.
  constexpr Vec2 kHDPos{0, -20};
  constexpr Vec2 kHDSize{520, 110};
  constexpr Vec2 kTickPos{-300, 0};  // left of the button, on the card
  constexpr Vec2 kTickSize{70, 70};
  auto* hd = Say(B::Button(card, "HD", "", kHDPos, kHDSize, theme::kAccent), theme::Icon::kVideo, "Film_HD");
  // Offsets add up to -300, -20. The box is 70 wide and ends at -265, just left of the button,
  // which starts at -260. It is a child of the card and not of the button.
  auto* tickBox = B::Image(card, "HDTick", ui::UiSprites::RoundedRect(), Color::white(), kHDPos + kTickPos, kTickSize);
  auto* tick =
      B::Image(&tickBox->object(), "Checkmark", ui::UiSprites::Checkmark(), theme::kGo, {0, 0}, kTickSize * 0.8f);
  tick->raycastTarget = false;
  // The tick starts from the stored setting. The box around it stays visible, so an unticked
  // choice still shows as one.
  tick->setEnabled(AndroidUtils::FilmHD());
  Ref<ui::Image> tickRef(tick);
  // Flips the setting and then reads it back, so the tick shows what is stored and not what was
  // asked for.
  hd->onClick.Add([tickRef] {
    AndroidUtils::SetFilmHD(!AndroidUtils::FilmHD());
    if (tickRef) tickRef->setEnabled(AndroidUtils::FilmHD());
  });
  s.downloadHD = hd;
  auto* downloadMirror = o->AddComponent<LocalisedMirror>();
  // The tick box is listed because it stands off centre and moves from -300 to 300; the HD button
  // sits at 0 and needs no mirroring.
  downloadMirror->m_mirrored = {Ref<SceneObject>(&s.download->m_confirmButton->object()),
                                Ref<SceneObject>(&s.downloadCancel->object()), Ref<SceneObject>(&tickBox->object())};
  s.actions->m_downloadToDevicePopup = o;
}

// Builds the strip that shows how far the making of a video has come, with a button to stop it.
void BuildFilmingPanel(const Context& ctx, MenuScreenSet& s) {
  constexpr Vec2 kCardPos{0, -455};  // along the bottom edge, over the stage
  constexpr Vec2 kCardSize{1500, 140};
  // From left to right on a card reaching to 750 on both sides: title -730 to -310, bar -280 to
  // 280, time left 290 to 490, cancel 510 to 730.
  constexpr Vec2 kTitlePos{-520, 0};
  constexpr Vec2 kTitleBox{420, 110};
  constexpr Vec2 kBarPos{0, 0};
  constexpr Vec2 kBarSize{560, 44};
  constexpr Vec2 kLeftPos{390, 0};
  constexpr Vec2 kLeftBox{200, 100};
  constexpr Vec2 kCancelPos{620, 0};
  constexpr Vec2 kCancelSize{220, 110};
  SceneObject* host = B::Stretched(ctx.root, "FilmingProgress");
  // The component sits on the host and gets the card as its panel, so the card can be hidden
  // without deactivating the object that carries the component.
  auto* c = host->AddComponent<UI_FilmingProgress>();
  SceneObject* card = &theme::Card(host, "Card", theme::kPanel, kCardPos, kCardSize)->object();
  Label(card, "Title", "Film_Making", theme::kSmallButtonFont, kTitlePos, kTitleBox);
  auto* track = B::Image(card, "Track", ui::UiSprites::RoundedRect(), theme::kDim, kBarPos, kBarSize);
  auto* fill = B::Image(&track->object(), "Fill", ui::UiSprites::RoundedRect(), theme::kGo, {0, 0}, kBarSize);
  auto& frt = ui::RectOf(fill->object());
  // Pinned by its left edge to the track's left edge, so a change of width moves the right end
  // alone: 280 of the full 560 covers the left half.
  frt.anchorMin = frt.anchorMax = frt.pivot = {0, 0.5f};
  frt.anchoredPosition = {0, 0};
  auto* left = B::Text(card, "TimeLeft", "", theme::kSmallButtonFont, theme::kInk, kLeftPos, kLeftBox);
  left->object().AddComponent<LocalisedText>()->m_text = left;
  auto* cancel =
      Say(B::Button(card, "Cancel", "", kCancelPos, kCancelSize, theme::kStop), theme::Icon::kStop, "Film_Cancel");
  c->m_panel = card;
  c->m_fill = fill;
  // The width of a full bar, kept the same as the track's so that the fill ends where the track
  // does.
  c->m_fullWidth = kBarSize.x;
  c->m_timeLeft = left;
  c->m_cancel = cancel;
  // The same button is kept in the set as well as in the component, so code that holds the set can
  // reach it directly.
  s.filmingCancel = cancel;
  s.filming = c;
}

}  // namespace menu_ui::panels
