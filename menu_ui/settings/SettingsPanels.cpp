/*
 * Builds the settings part of the menu in code: two settings pages, help pages, notices, the legal
 * text and the age gate. BuildSettingsScreens runs the builders and fills one SettingsScreenSet
 * that later builders read, so the help pages, notices and gate must exist before the settings
 * pages and their links are wired. Small helpers make panels, labels, buttons and sounds, and the
 * fixed words are looked up by key in the text store. Button handlers capture a Ref to their
 * target and pass the click to its component or to menu_ui::menu. The panels start inactive.
 */
#include "menu_ui/settings/SettingsPanels.h"

#include <regex>

#include "diagnostics/Debug.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioDecode.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedAsset.h"
#include "localisation/LocalisedTextField.h"
#include "menu_ui/UI_Carousel.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/audio/UI_Audio.h"
#include "menu_ui/settings/UI_AgeGate.h"
#include "menu_ui/settings/UI_Settings.h"
#include "menu_ui/theme/Theme.h"
#include "startup/Startup.h"
#include "startup/config/Config.h"

using namespace engine;
namespace B = engine::ui::Build;

namespace {
struct Ctx {
  SceneObject* root = nullptr;
  bool animated = true;
};

constexpr Color kSettingsBackground{0.93f, 0.86f, 0.98f, 1};
constexpr Color kHelpBackground{0.86f, 0.95f, 0.88f, 1};
constexpr Color kWheelBand{0.98f, 0.6f, 0.2f, 0.35f};
constexpr const char* kArt = "art/ui/settings/";

std::string Art(const std::string& name) { return std::string(kArt) + name + ".png"; }

// Without animation the panel gets neither component. With it, the CanvasGroup goes on before the
// Animator, and a controller that isn't found leaves the panel without an Animator.
void Animate(const Ctx& ctx, SceneObject* o, const char* controller) {
  if (!ctx.animated) return;
  if (!o->GetComponent<ui::CanvasGroup>()) o->AddComponent<ui::CanvasGroup>();
  if (auto c = AnimatorControllers::Get(controller)) o->AddComponent<Animator>(c);
}

SceneObject* FullPanel(SceneObject* parent, const std::string& name, Color bg) {
  SceneObject* o = B::Stretched(parent, name);
  o->AddComponent<ui::Image>()->color = bg;
  return o;
}

// The label shows the text store's words for `key` in the interface language.
ui::Text* Store(ui::Text* t, const std::string& key, bool wraps = false) {
  // Ties the label to its store asset through a LocalisedTextField, then sets font and words once
  // by hand so that they are there from the start. A missing key or a missing store is logged and
  // leaves the field with a null asset. A null label is handed straight back, so Store(LabelOf(b),
  // key) copes with a button that has no label.
  if (!t) return t;
  auto* f = t->object().AddComponent<LocalisedTextField>();
  f->m_text = t;
  LocalisationManager* lm = LocalisationManager::instance();
  f->m_asset = lm ? lm->GetSharedAsset(key) : nullptr;
  if (!f->m_asset) Debug::LogError("settings: no text for " + key);
  f->m_style = LocalisedTextField::textStyle::header;
  f->doesWordWrap = wraps;
  f->GetStandardFont();
  f->ApplyLanguage();
  return t;
}

ui::Text* Label(SceneObject* parent, const std::string& name, const std::string& key, int size, Vec2 pos, Vec2 box,
                Color c = theme::kInk, bool wraps = false) {
  auto* t = B::Text(parent, name, "", size, c, pos, box);
  t->resizeTextForBestFit = true;
  t->resizeTextMaxSize = size;
  // The smallest size is capped by the wanted one, so the range can't turn round: size 44 may
  // shrink to 24, while size 20 stays at 20.
  t->resizeTextMinSize = std::min(24, size);
  return Store(t, key, wraps);
}

ui::Text* LabelOf(ui::Button* b) {
  auto* l = b ? b->transform().Find("Label") : nullptr;
  return l ? l->object().GetComponent<ui::Text>() : nullptr;
}

// A button named in the interface language with its picture (a theme icon, or one of the
// settings pictures by name).
// A settings picture by its file name under the settings art (not words: nothing to translate).
struct Picture {
  const char* file = nullptr;
};

ui::Button* Btn(SceneObject* parent, const std::string& name, const std::string& key, Vec2 pos, Vec2 size, Color bg,
                theme::Face face, Picture picture = {}) {
  // With a key, the button is made with an empty label for the store to fill on the next line;
  // without one, null is passed and the store is left out.
  auto* b = B::Button(parent, name, key.empty() ? nullptr : "", pos, size, bg);
  if (!key.empty()) Store(LabelOf(b), key);
  auto* pic = theme::Decorate(b, face);
  // A named picture replaces the sprite on the image that Decorate returns; where it returns none,
  // there is nothing to replace and the name is ignored.
  if (pic && picture.file) pic->sprite = Textures::LoadSprite(Art(picture.file));
  return b;
}

void PinTopLeft(SceneObject* o, Vec2 inset) {
  auto& r = ui::RectOf(*o);
  r.anchorMin = r.anchorMax = {0, 1};
  // The position is that of the object's centre measured from the corner, so half the size is
  // added to the inset: a 280 x 120 button with inset 40, 30 lands at 180, -90. This reads
  // sizeDelta, so the size must be set beforehand, and it counts on a centred pivot.
  r.anchoredPosition = {inset.x + r.sizeDelta.x / 2, -inset.y - r.sizeDelta.y / 2};
}

void PinTopRight(SceneObject* o, Vec2 inset) {
  auto& r = ui::RectOf(*o);
  r.anchorMin = r.anchorMax = {1, 1};
  // The same sum with x turned round: a 150 x 150 button with inset 40, 30 lands at -115, -105.
  r.anchoredPosition = {-inset.x - r.sizeDelta.x / 2, -inset.y - r.sizeDelta.y / 2};
}

constexpr Vec2 kCornerInset{40, 30};
constexpr Vec2 kCornerButtonSize{280, 120};

// A dimmed popup with a card and its message; the card in `card`.
SceneObject* Popup(const Ctx& ctx, const std::string& name, const std::string& messageKey, SceneObject*& card,
                   Vec2 size = theme::kPopupSize) {
  SceneObject* o = FullPanel(ctx.root, name, theme::kDim);
  Animate(ctx, o, "popup_inout");
  card = &theme::Card(o, "Card", theme::kPanel, {0, 0}, size)->object();
  // An empty key leaves the card without a message, which the legal text and the age gate use to
  // lay out their own contents.
  if (!messageKey.empty())
    Label(card, "Message", messageKey, theme::kPopupMessageFont, {0, size.y / 2 - theme::kPopupMessageFromTop},
          {size.x - theme::kPopupMessageInset, theme::kPopupMessageHeight}, theme::kInk, true);
  o->AddComponent<MenuScreen>();
  // Hidden already here, so callers add the rest of the card's contents under an inactive object.
  o->SetActive(false);
  return o;
}

ui::Button* OkButton(SceneObject* card, SceneObject* popup) {
  auto* ok =
      Btn(card, "OK", "Settings_Ok", {0, theme::kPopupButtonsY}, theme::kPopupButtonSize, theme::kGo, theme::Icon::kOk);
  Ref<SceneObject> self(popup);
  ok->onClick.Add([self] { menu_ui::menu::Close(self.get()); });
  return ok;
}

AudioSource* Sound(SceneObject* parent, const std::string& name, const std::string& file) {
  SceneObject* o = Engine::Get().CreateObject(name, parent);
  auto* s = o->AddComponent<AudioSource>();
  s->setClip(LoadAudioFile(Paths::AssetsDir() / "sounds" / "ui" / file));
  // The group is copied now, not looked up at play time, so UI_Audio needs its mixer before the
  // sounds are built; BuildSettingsScreens sees to that first.
  if (auto* a = UI_Audio::instance()) s->setOutputAudioMixerGroup(a->m_mixer);
  s->setVolume(0.5f);
  return s;
}

// Two eyes that look about and blink, peeking over the settings card.
SettingsPage_Eyeballs* Eyes(SceneObject* parent, Vec2 pos) {
  constexpr Vec2 kEyesSize{300, 150};
  constexpr int kOpenLooks = 4;
  auto* img = B::Image(parent, "Eyeballs", Textures::LoadSprite(Art("eyes_1")), Color::white(), pos, kEyesSize);
  img->preserveAspect = true;
  img->raycastTarget = false;
  auto* eyes = img->object().AddComponent<SettingsPage_Eyeballs>();
  eyes->m_renderer = img;
  // The list is ordered so that the index equals the number in the file name: eyes_0 first, then
  // eyes_1 to eyes_4, five pictures in all. The image itself starts on eyes_1.
  eyes->EyeballList.push_back(Textures::LoadSprite(Art("eyes_0")));
  for (int i = 1; i <= kOpenLooks; ++i)
    eyes->EyeballList.push_back(Textures::LoadSprite(Art("eyes_" + std::to_string(i))));
  eyes->m_eyeLids = Sound(&img->object(), "EyeLids", "eyelid.wav");
  eyes->m_eyeSqueak = Sound(&img->object(), "EyeSqueak", "squeak.wav");
  return eyes;
}

// The built-in legal text of the interface language, as plain paragraphs.
std::string BuiltInLegalText() {
  std::string html;
  const auto file = Startup::RegionTextFile(Startup::RegionFor(LocalisationManager::CurrentLanguage()));
  // A file that can't be read gives an empty text rather than an error.
  if (!Paths::ReadFile(file, html)) return {};
  // The head goes with its contents, since stripping tags alone would leave its title or styles
  // standing as text. The pattern spells out "space or non-space" because a dot does not match
  // line breaks in this regex grammar.
  html = std::regex_replace(html, std::regex("<head>[\\s\\S]*?</head>"), "");
  // Line breaks of the source are spaces; paragraphs and headings end a paragraph.
  html = std::regex_replace(html, std::regex("\\s+"), " ");
  // The order of these steps matters. Whitespace is squeezed before the paragraph breaks go in, or
  // they would be squeezed too, and closing tags become breaks before the remaining tags are
  // dropped. A paragraph holding "One", a line break and "two", followed by a paragraph holding
  // "Three", ends as "One two", an empty line and "Three". Tags not listed here vanish without
  // leaving a break.
  html = std::regex_replace(html, std::regex("</(p|h1|h2|h3|li)>"), "\n\n");
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  html = std::regex_replace(html, std::regex(" *\n *"), "\n");
  // Entities are decoded after the tags have gone, so an escaped angle bracket in the text
  // survives as a character instead of being taken for a tag.
  html = std::regex_replace(html, std::regex("&amp;"), "&");
  html = std::regex_replace(html, std::regex("&lt;"), "<");
  html = std::regex_replace(html, std::regex("&gt;"), ">");
  html = std::regex_replace(html, std::regex("&quot;"), "\"");
  html = std::regex_replace(html, std::regex("&#39;"), "'");
  const auto first = html.find_first_not_of(" \n\t");
  const auto last = html.find_last_not_of(" \n\t");
  // Text made of nothing but blanks gives npos, and so an empty string.
  return first == std::string::npos ? std::string() : html.substr(first, last - first + 1);
}

// The legal text popup: a title, the built-in text in a scrolling window, and OK.
SceneObject* BuildLegalText(const Ctx& ctx, std::function<void(bool terms)>& show) {
  constexpr Vec2 kCardSize{1500, 900};
  constexpr Vec2 kTitlePos{0, 370};
  constexpr Vec2 kTitleBox{1300, 100};
  constexpr Vec2 kViewPos{0, 20};
  constexpr Vec2 kViewSize{1360, 560};
  constexpr int kBodyFont = 38;
  SceneObject* card = nullptr;
  SceneObject* o = Popup(ctx, "LegalTextPopup", "", card, kCardSize);
  auto* title = Label(card, "Title", "Settings_Terms", theme::kPopupTitleFont, kTitlePos, kTitleBox);
  auto* view = B::ScrollView(card, "Text", kViewPos, kViewSize, false, true, true);
  view->GetComponent<ui::Image>()->color = Color{1, 1, 1, 0.6f};
  auto* body = B::Text(&view->content->object(), "Body", "", kBodyFont, theme::kInk, {0, 0}, {kViewSize.x - 60, 0},
                       ui::TextAnchor::UpperLeft);
  auto& br = ui::RectOf(body->object());
  // With anchors and pivot at the top centre, the fitter grows the body downwards from its
  // starting height of 0, so the first line stays at the top of the content. The width of 1300
  // leaves 60 free in the view of 1360.
  br.anchorMin = br.anchorMax = br.pivot = {0.5f, 1};
  body->verticalOverflow = ui::VerticalWrapMode::Overflow;
  body->object().AddComponent<ui::ContentSizeFitter>()->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  auto asset = std::make_shared<LocalisedAsset>("settings_legal_text");
  auto* field = body->object().AddComponent<LocalisedTextField>();
  field->m_text = body;
  field->m_style = LocalisedTextField::textStyle::body;
  field->doesWordWrap = true;
  field->GetStandardFont();
  OkButton(card, o)->transform().SetAsLastSibling();
  // OkButton places the button for a card of the usual popup size. This card is 900 high, so the
  // button is moved to -450 + 100 = -350, found by the name OkButton gives it.
  ui::RectOf(card->transform().Find("OK")->object()).anchoredPosition = {0, -kCardSize.y / 2 + 100};
  Ref<SceneObject> popup(o);
  Ref<ui::Text> titleRef(title);
  Ref<LocalisedTextField> fieldRef(field);
  // `terms` chooses the title alone; the body is the same built-in text for both. The text is read
  // again at each opening, so it is in the language current at that moment.
  show = [popup, titleRef, fieldRef, asset](bool terms) {
    if (titleRef)
      if (auto* f = titleRef->object().GetComponent<LocalisedTextField>()) {
        if (auto* lm = LocalisationManager::instance())
          f->m_asset = lm->GetSharedAsset(terms ? "Settings_Terms" : "Settings_Privacy");
        f->ApplyLanguage();
      }
    if (fieldRef) {
      asset->m_data.m_info = {LocalisedInfo{"", LocalisationManager::CurrentLanguage(), BuiltInLegalText()}};
      fieldRef->m_asset = asset;
      // The asset is the same object as last time with new contents, so the info the field
      // remembers is dropped before the language is applied.
      fieldRef->m_currentInfo.reset();
      fieldRef->ApplyLanguage();
    }
    menu_ui::menu::Open(popup.get());
  };
  return o;
}

// One settings page; `home` adds the tutorial reset and a way home, the editor's a close.
UI_Settings* BuildSettingsPage(SceneObject* panel, bool home, SettingsScreenSet& s, const MenuScreenSet& menus,
                               UI_WebLink*& rate, UI_WebLink*& mail) {
  constexpr Vec2 kTitlePos{0, 400};
  constexpr Vec2 kTitleBox{1000, 130};
  constexpr float kTilesY = 80;
  constexpr float kTileStep = 520;
  constexpr Vec2 kTileSize{380, 300};
  constexpr float kStateY = -130;  // the on/off words and the language name under their tiles
  constexpr Vec2 kStateBox{230, 70};
  constexpr float kStateX = 125;
  constexpr Vec2 kLanguageBox{380, 70};
  constexpr float kRow1Y = -300, kRow2Y = -440;
  constexpr float kSmallStep = 390;
  constexpr Vec2 kSmallSize{360, 120};
  constexpr int kStateFont = 44;
  Label(panel, "Title", "Settings_Title", theme::kScreenTitleFont, kTitlePos, kTitleBox);
  auto* page = panel->AddComponent<UI_Settings>();

  auto* sound = B::Button(panel, "Sound", nullptr, {-kTileStep, kTilesY}, kTileSize, theme::kAction);
  auto* pic = B::Image(&sound->object(), "Picture", Textures::LoadSprite(Art("sound_on")), Color::white(), {0, 0},
                       {kTileSize.y * 0.8f, kTileSize.y * 0.8f});
  pic->preserveAspect = true;
  // The picture and the words on the tile don't take the pointer, so a tap on them reaches the
  // sound button beneath.
  pic->raycastTarget = false;
  // The on and off words under the sound tile.
  SceneObject* words = B::Node(&sound->object(), "SoundWords", {0, kStateY - kTileSize.y / 2 + 80}, {400, 80});
  // The words' node sits at -130 - 150 + 80 = -200 from the tile's centre, 50 below its lower
  // edge. On and Off stand at -125 and 125 with boxes 230 wide, which leaves 20 between them.
  page->m_soundOnText = Label(words, "On", "Settings_SoundOn", kStateFont, {-kStateX, 0}, kStateBox);
  page->m_soundOffText = Label(words, "Off", "Settings_SoundOff", kStateFont, {kStateX, 0}, kStateBox);
  page->m_soundButton = sound;
  page->m_soundOnText->raycastTarget = false;
  page->m_soundOffText->raycastTarget = false;
  page->m_audio = pic;
  page->m_audioOn = Textures::LoadSprite(Art("sound_on"));
  page->m_audioOff = Textures::LoadSprite(Art("sound_off"));

  auto* help = Btn(panel, "Help", "Settings_Help", {0, kTilesY}, kTileSize, theme::kGo, theme::Icon::kHelp);
  page->m_languagesBtn = Btn(panel, "Language", "Settings_Language", {kTileStep, kTilesY}, kTileSize, theme::kAccent,
                             theme::Icon::kSettings, Picture{"language"});
  // The current language's name stands under its tile.
  auto* lang = B::Text(&page->m_languagesBtn->object(), "CurrentLanguage", "", kStateFont, theme::kInk,
                       {0, kStateY - kTileSize.y / 2 + 80}, kLanguageBox);
  lang->raycastTarget = false;
  lang->object().AddComponent<LocalisedText>()->m_text = lang;
  page->m_currentLanguageText = lang;
  // The tiles are listed from left to right together with the distance between them, so the list
  // order must match the positions -520, 0 and 520.
  page->m_tileRow = {Ref<SceneObject>(&sound->object()), Ref<SceneObject>(&help->object()),
                     Ref<SceneObject>(&page->m_languagesBtn->object())};
  page->m_tileStep = kTileStep;

  // Centres a row of `of` buttons on x = 0. With four, slots 0 to 3 land at -585, -195, 195 and
  // 585; with three, at -390, 0 and 390. The division is by 2.0f because whole-number division
  // would shift an even row by half a step.
  auto at = [&](int slot, int of, float y) {
    return Vec2{kSmallStep * (static_cast<float>(slot) - (of - 1) / 2.0f), y};
  };
  // The home page has the tutorial reset as a fourth button; the editor's page stops at three, so
  // its row is centred on three.
  const int row1 = home ? 4 : 3;
  page->m_terms = Btn(panel, "Terms", "Settings_Terms", at(0, row1, kRow1Y), kSmallSize, theme::kAction,
                      theme::Icon::kHelp, Picture{"terms"});
  page->m_privacy = Btn(panel, "Privacy", "Settings_Privacy", at(1, row1, kRow1Y), kSmallSize, theme::kAction,
                        theme::Icon::kHelp, Picture{"privacy"});
  auto* mic = Btn(panel, "Microphone", "Settings_Microphone", at(2, row1, kRow1Y), kSmallSize, theme::kAction,
                  theme::Icon::kRecord, Picture{"microphone"});
  if (home)
    page->m_resetTutorials = Btn(panel, "ResetTutorials", "Settings_ResetTutorials", at(3, row1, kRow1Y), kSmallSize,
                                 theme::kStop, theme::Icon::kTryAgain);
  auto* rateBtn = Btn(panel, "Rate", "Settings_Rate", at(0, 2, kRow2Y), kSmallSize, theme::kAccent, theme::Icon::kOk,
                      Picture{"rate"});
  auto* mailBtn = Btn(panel, "Mail", "Settings_Mail", at(1, 2, kRow2Y), kSmallSize, theme::kAccent, theme::Icon::kShare,
                      Picture{"mail"});
  // The two links go back to the caller through the reference parameters, because their address,
  // texts and age gate are set after both pages exist.
  rate = rateBtn->object().AddComponent<UI_WebLink>();
  mail = mailBtn->object().AddComponent<UI_WebLink>();
  Ref<UI_WebLink> rateRef(rate), mailRef(mail);
  rateBtn->onClick.Add([rateRef] {
    if (rateRef) rateRef->OpenRateLink();
  });
  mailBtn->onClick.Add([mailRef] {
    if (mailRef) mailRef->openMailToLink();
  });
  page->m_introScreen = menus.intro;
  // The languages the text store ships, in the order a language chooser lists them.
  page->m_languages = {LanguageId::English, LanguageId::Arabic,  LanguageId::French, LanguageId::German,
                       LanguageId::Dutch,   LanguageId::Italian, LanguageId::Spanish};

  // The targets are copied out of `s` now, so a notice or help page built after this call would
  // leave these buttons with an empty Ref.
  Ref<SceneObject> micNotice(s.micNotice), panelRef(panel);
  mic->onClick.Add([micNotice] { menu_ui::menu::Open(micNotice.get()); });
  Ref<UI_SettingsHelp> helpRef(s.helpPages);
  // Both settings pages share one set of help pages, so the help is told which page it was opened
  // from.
  help->onClick.Add([helpRef, panelRef] {
    if (helpRef) helpRef->OpenFrom(panelRef.get());
  });

  if (home) {
    auto* back = Btn(panel, "Home", "Settings_Home", {0, 0}, kCornerButtonSize, theme::kAction, theme::Icon::kHome);
    PinTopLeft(&back->object(), kCornerInset);
    Ref<SceneObject> homeObj(menus.home);
    back->onClick.Add([homeObj] { menu_ui::menu::GoToScreen(homeObj.get()); });
  } else {
    auto* close = B::Button(panel, "Close", nullptr, {0, 0}, {150, 150}, theme::kAction);
    theme::Decorate(close, theme::Icon::kClose);
    PinTopRight(&close->object(), kCornerInset);
    close->onClick.Add([panelRef] { menu_ui::menu::Close(panelRef.get()); });
  }
  return page;
}

// The help pages: what each editor button does, a picture first and a few words, one page
// after another in a carousel.
void BuildHelpPages(const Ctx& ctx, SettingsScreenSet& s) {
  constexpr Vec2 kTitlePos{0, 420};
  constexpr Vec2 kTitleBox{1100, 120};
  constexpr Vec2 kPageSize{1400, 640};
  constexpr Vec2 kWindowPos{0, 0};
  constexpr float kArrowX = 620;
  constexpr Vec2 kArrowSize{110, 160};
  constexpr Vec2 kPictureSize{190, 190};
  constexpr float kRowStep = 210;
  constexpr float kPictureX = -420;
  constexpr Vec2 kWordsBox{760, 180};
  constexpr float kWordsX = 110;
  constexpr float kDotsY = -390;
  constexpr float kDotStep = 110;
  struct Row {
    theme::Icon icon;
    Color colour;
    const char* key;
  };
  // The layout below counts on three pages of three rows: rows sit at y = 210, 0 and -210, and the
  // dots at x = -110, 0 and 110. More pages or rows need the 1.0f in both sums changed, or they
  // will sit off centre.
  const std::vector<std::vector<Row>> pages = {
      {{theme::Icon::kBackgrounds, theme::kAccent, "Help_Backgrounds"},
       {theme::Icon::kCharacters, theme::kAction, "Help_Characters"},
       {theme::Icon::kRecord, theme::kStop, "Help_Record"}},
      {{theme::Icon::kStop, theme::kStop, "Help_Stop"},
       {theme::Icon::kAdd, theme::kGo, "Help_AddScene"},
       {theme::Icon::kFinish, theme::kGo, "Help_Finish"}},
      {{theme::Icon::kMyStories, theme::kAction, "Help_MyStories"},
       {theme::Icon::kVideo, theme::kAccent, "Help_Video"},
       {theme::Icon::kHome, theme::kAction, "Help_Home"}},
  };
  SceneObject* o = FullPanel(ctx.root, "HelpPages", kHelpBackground);
  Animate(ctx, o, "popup_inout");
  Label(o, "Title", "Help_Title", theme::kScreenTitleFont, kTitlePos, kTitleBox);
  auto* window = theme::Card(o, "Pages", Color{1, 1, 1, 0.5f}, kWindowPos, kPageSize);
  window->object().AddComponent<ui::Mask>();
  // The strip is as wide as its pages side by side, 3 x 1400 = 4200, and has its pivot on the left
  // edge, so its position is measured from where the first page begins.
  SceneObject* strip = B::Node(&window->object(), "Strip", {0, 0},
                               {kPageSize.x * static_cast<float>(pages.size()), kPageSize.y}, {0, 0.5f});
  ui::RectOf(*strip).pivot = {0, 0.5f};
  auto* row = strip->AddComponent<ui::HorizontalLayoutGroup>();
  row->childAlignment = ui::TextAnchor::MiddleLeft;
  for (size_t p = 0; p < pages.size(); ++p) {
    SceneObject* page = B::Node(strip, "Page" + std::to_string(p), {0, 0}, kPageSize);
    auto* le = page->AddComponent<ui::LayoutElement>();
    le->preferredWidth = kPageSize.x;
    le->preferredHeight = kPageSize.y;
    for (size_t r = 0; r < pages[p].size(); ++r) {
      const float y = kRowStep * (1.0f - static_cast<float>(r));
      auto* disc = B::Image(page, "Button" + std::to_string(r), ui::UiSprites::RoundedRect(), pages[p][r].colour,
                            {kPictureX, y}, kPictureSize, ui::Image::Type::Sliced);
      disc->raycastTarget = false;
      auto* icon = B::Image(&disc->object(), "Icon", Textures::LoadSprite(theme::IconPath(pages[p][r].icon)),
                            Color::white(), {0, 0}, kPictureSize * 0.75f);
      icon->preserveAspect = true;
      icon->raycastTarget = false;
      // Short words beside the picture, level with it.
      auto* words = Label(page, "Words" + std::to_string(r), pages[p][r].key, theme::kTipFont, {kWordsX, y}, kWordsBox);
      words->alignment = ui::TextAnchor::MiddleLeft;
    }
  }
  auto* car = window->object().AddComponent<UI_Carousel>();
  car->m_PanelScroll = strip;
  car->zeroToPositive = false;
  car->snapTime = 8;
  // The arrows are children of the panel, not of the window, so its mask does not clip them. At
  // 680 with a width of 110 they straddle the window's edge at 700.
  auto* left = B::Button(o, "Left", nullptr, {-kArrowX - 60, 0}, kArrowSize, theme::kAction);
  auto* right = B::Button(o, "Right", nullptr, {kArrowX + 60, 0}, kArrowSize, theme::kAction);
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
  for (size_t i = 0; i < pages.size(); ++i) {
    auto* dot = B::Button(o, "Page" + std::to_string(i) + "Dot", nullptr,
                          {kDotStep * (static_cast<float>(i) - 1.0f), kDotsY}, {60, 60}, theme::kAction);
    dot->GetComponent<ui::Image>()->sprite = ui::UiSprites::Knob();
    dot->GetComponent<ui::Image>()->type = ui::Image::Type::Simple;
    auto* cb = dot->object().AddComponent<UI_CarouselButton>();
    cb->myCarousel = car;
    // The index must be the page's position in the strip, and the dots join the carousel's list in
    // that same order.
    cb->index = static_cast<int>(i);
    car->m_carouselButtons.emplace_back(cb);
  }
  auto* back = Btn(o, "Back", "Help_Back", {0, 0}, kCornerButtonSize, theme::kAction, theme::Icon::kBack);
  PinTopLeft(&back->object(), kCornerInset);
  s.help = o;
  s.helpPages = o->AddComponent<UI_SettingsHelp>();
  s.helpPages->m_backButton = back;
  o->SetActive(false);
}

// One wheel of the age gate: a masked window with a band marking the chosen entry.
UI_ScrollSelector* Wheel(SceneObject* row, const std::string& name, selectorType type, UI_AgeGate* gate) {
  constexpr Vec2 kWheelSize{330, 330};
  // A window of 330 shows three entries of 110: the chosen one under the band, with one above and
  // one below. EntryTemplate uses the same 110 for its height, so change the two together.
  constexpr float kEntryHeight = 110;
  // The wheel's object holds the masked window with the entries, and over it the two
  // buttons (outside the mask, so a focus ring around them shows whole).
  SceneObject* wheel = B::Node(row, name, {0, 0}, kWheelSize);
  auto* le = wheel->AddComponent<ui::LayoutElement>();
  le->preferredWidth = kWheelSize.x;
  le->preferredHeight = kWheelSize.y;
  auto* frame = theme::Card(wheel, "Window", Color::white(), {0, 0}, kWheelSize);
  frame->object().AddComponent<ui::Mask>();
  auto* band = B::Image(&frame->object(), "Band", ui::UiSprites::RoundedRect(), kWheelBand, {0, 0},
                        {kWheelSize.x - 20, kEntryHeight}, ui::Image::Type::Sliced);
  band->raycastTarget = false;
  SceneObject* panel = B::Node(&frame->object(), "Entries", {0, 0}, {kWheelSize.x, kEntryHeight});
  // With the pivot at the top and the children aligned to UpperCenter, the column runs downwards
  // from its first entry.
  ui::RectOf(*panel).pivot = {0.5f, 1};
  auto* col = panel->AddComponent<ui::VerticalLayoutGroup>();
  col->childControlHeight = col->childControlWidth = false;
  col->childForceExpandHeight = col->childForceExpandWidth = false;
  col->childAlignment = ui::TextAnchor::UpperCenter;
  auto* w = wheel->AddComponent<UI_ScrollSelector>();
  w->m_PanelScroll = panel;
  w->m_myAgeGate = gate;
  w->myType = type;
  w->snapTime = 6;
  // The entries above and below the band are buttons too: a tap, a click or Enter on the
  // focused one turns the wheel there.
  constexpr Color kSeeThrough{1, 1, 1, 0};
  // Side 1 is the upper button at y = 110 and steps by -1, to the earlier entry; side -1 is the
  // lower one at y = -110 and steps by 1. Their colour is fully transparent, so the entries show
  // through them.
  for (int side : {1, -1}) {
    auto* b = B::Button(wheel, side > 0 ? "Earlier" : "Later", nullptr, {0, static_cast<float>(side) * kEntryHeight},
                        {kWheelSize.x - 20, kEntryHeight}, kSeeThrough);
    Ref<UI_ScrollSelector> wr(w);
    b->onClick.Add([wr, side] {
      if (wr) wr->Step(-side);
    });
  }
  return w;
}

engine::Template EntryTemplate() {
  return Template{"age_gate_entry", [](SceneObject& root) {
                    ui::RectOf(root).sizeDelta = {300, 110};
                    auto* t = root.AddComponent<ui::Text>();
                    t->fontSize = 60;
                    t->color = theme::kInk;
                    t->alignment = ui::TextAnchor::MiddleCenter;
                    t->raycastTarget = false;
                  }};
}

constexpr const char* kMonthKeys[12] = {"Month_January",   "Month_February", "Month_March",    "Month_April",
                                        "Month_May",       "Month_June",     "Month_July",     "Month_August",
                                        "Month_September", "Month_October",  "Month_November", "Month_December"};

void BuildAgeGate(const Ctx& ctx, SettingsScreenSet& s) {
  constexpr Vec2 kCardSize{1400, 860};
  constexpr Vec2 kTitlePos{0, 350};
  constexpr Vec2 kTitleBox{1200, 100};
  constexpr Vec2 kRowPos{0, 10};
  constexpr Vec2 kRowSize{1200, 340};
  constexpr Vec2 kConfirmPos{0, -320};
  constexpr Vec2 kConfirmSize{340, 130};
  SceneObject* card = nullptr;
  SceneObject* o = Popup(ctx, "AgeGate", "", card, kCardSize);
  // The title's box is cut to 1040 wide and so ends at x = 520, which leaves room for the close
  // button centred at x = 630.
  Label(card, "Ask", "AgeGate_Prompt", theme::kPopupTitleFont, kTitlePos + Vec2{0, -30}, kTitleBox + Vec2{-160, 60},
        theme::kInk);
  SceneObject* row = B::Node(card, "Wheels", kRowPos, kRowSize);
  auto* h = row->AddComponent<ui::HorizontalLayoutGroup>();
  h->childControlWidth = h->childControlHeight = false;
  h->childForceExpandWidth = h->childForceExpandHeight = false;
  h->childAlignment = ui::TextAnchor::MiddleCenter;
  // Three wheels of 330 with two gaps of 40 take 1070 of the row's 1200.
  h->spacing = 40;
  // The gate sits on the popup object itself; openAgeGate relies on this when it compares a popup
  // with the gate's object.
  auto* gate = o->AddComponent<UI_AgeGate>();
  s.day = Wheel(row, "DayWheel", selectorType::Day, gate);
  s.month = Wheel(row, "MonthWheel", selectorType::Month, gate);
  s.year = Wheel(row, "YearWheel", selectorType::Year, gate);
  // The twelve months, January first, in the interface language.
  for (int m = 1; m <= 12; ++m) {
    SceneObject* e = Engine::Get().Instantiate(EntryTemplate(), s.month->m_PanelScroll.get());
    // The name counts from 1 and the key array from 0, so Month1 takes Month_January. Store gives
    // each entry a text field of its own, and a long month name may shrink from 60 down to 30.
    e->setName("Month" + std::to_string(m));
    auto* t = e->GetComponent<ui::Text>();
    t->resizeTextForBestFit = true;
    t->resizeTextMaxSize = t->fontSize;
    t->resizeTextMinSize = 30;
    Store(t, kMonthKeys[m - 1]);
  }
  gate->daySelector = s.day;
  gate->monthSelector = s.month;
  gate->yearSelector = s.year;
  gate->dayEntryTemplate = EntryTemplate();
  gate->mySwitchableScreen = o;
  s.ageGateConfirm = Btn(card, "Confirm", "AgeGate_Confirm", kConfirmPos, kConfirmSize, theme::kGo, theme::Icon::kOk);
  Ref<UI_AgeGate> g(gate);
  s.ageGateConfirm->onClick.Add([g] {
    if (g) g->checkAgeIsOver();
  });
  auto* close = B::Button(card, "Close", nullptr, {kCardSize.x / 2 - 70, kCardSize.y / 2 - 70}, theme::kCloseButtonSize,
                          theme::kInk);
  theme::Decorate(close, theme::Icon::kClose);
  close->onClick.Add([g] {
    if (g) g->Cancel();
  });
  s.ageGate = o;
  s.gate = gate;

  SceneObject* passCard = nullptr;
  s.ageGatePassed = Popup(ctx, "AgeGatePassed", "AgeGate_Success", passCard);
  s.ageGatePassedOk = Btn(passCard, "OK", "Settings_Ok", {0, theme::kPopupButtonsY}, theme::kPopupButtonSize,
                          theme::kGo, theme::Icon::kOk);
  // This button goes through the gate's Continue instead of just shutting the popup, as OkButton
  // does for the failure below, because the gate is the one given the follow-up action in OpenFor.
  s.ageGatePassedOk->onClick.Add([g] {
    if (g) g->Continue();
  });
  SceneObject* failCard = nullptr;
  s.ageGateFailed = Popup(ctx, "AgeGateFailed", "AgeGate_Failure", failCard);
  s.ageGateFailedOk = OkButton(failCard, s.ageGateFailed);
  gate->successScreen = s.ageGatePassed;
  gate->failureScreen = s.ageGateFailed;
}

void BuildNotices(const Ctx& ctx, SettingsScreenSet& s, std::function<void(const std::string&)>& showAddress) {
  SceneObject* card = nullptr;
  s.micNotice = Popup(ctx, "MicrophoneNotice", "Settings_MicNotice", card);
  auto* ok = OkButton(card, s.micNotice);
  s.micNotice->AddComponent<UI_MicPermissions>()->m_button = ok;

  SceneObject* mailCard = nullptr;
  s.mailAddress = Popup(ctx, "MailAddressPopup", "Settings_MailAddress", mailCard);
  // The address is data, not words: shown as it is.
  auto* address = B::Text(mailCard, "Address", "", theme::kPopupMessageFont, theme::kAction, {0, -20}, {900, 90});
  OkButton(mailCard, s.mailAddress);
  Ref<SceneObject> popup(s.mailAddress);
  Ref<ui::Text> addressRef(address);
  // The function outlives this builder, so it holds its Refs by value and is later copied into the
  // links. The address is set before the popup opens, so an earlier one doesn't show.
  showAddress = [popup, addressRef](const std::string& a) {
    if (addressRef) {
      addressRef->text = a;
      addressRef->SetDirty();
    }
    menu_ui::menu::Open(popup.get());
  };
}

void ShowWhenSet(UI_WebLink* link, bool set) {
  if (link) link->object().SetActive(set);
}
}  // namespace

SettingsScreenSet BuildSettingsScreens(SceneObject& canvasRoot, const MenuScreenSet& menus, bool animated) {
  SettingsScreenSet s;
  const Ctx ctx{&canvasRoot, animated};
  // The sound button acts on the interface group: a music control without one gets it, and
  // its sources and music go through it.
  if (auto* a = UI_Audio::instance(); a && !a->m_mixer) {
    // Done before the pages are built, because Sound copies m_mixer into the eyes' sources. A
    // mixer that is already set is left alone, and so are the sources with it.
    a->m_mixer = UI_Audio::InterfaceGroup();
    for (auto& src : a->m_sources)
      if (src) src->setOutputAudioMixerGroup(a->m_mixer);
    if (a->m_music) a->m_music->setOutputAudioMixerGroup(a->m_mixer);
  }
  std::function<void(bool)> showLegal;
  std::function<void(const std::string&)> showAddress;

  // Drawing order: the settings under the help pages, the notices and the age gate on top.
  s.homeSettings = FullPanel(ctx.root, "SettingsScreen", kSettingsBackground);
  Animate(ctx, s.homeSettings, "screen_inout");
  s.homeSettings->AddComponent<MenuScreen>();
  s.gameSettings = FullPanel(ctx.root, "GameSettings", kSettingsBackground);
  Animate(ctx, s.gameSettings, "popup_inout");
  s.gameSettings->AddComponent<MenuScreen>();
  // Help, notices and gate come before the settings pages: BuildSettingsPage reads s.helpPages and
  // s.micNotice, and the links further down need s.gate.
  BuildHelpPages(ctx, s);
  BuildNotices(ctx, s, showAddress);
  BuildLegalText(ctx, showLegal);
  BuildAgeGate(ctx, s);
  // Looked up by name, so the string has to match the one in BuildLegalText, or legalText becomes
  // null.
  s.legalText = canvasRoot.transform().Find("LegalTextPopup") ? &canvasRoot.transform().Find("LegalTextPopup")->object()
                                                              : nullptr;
  // The notices and the gate cover the settings pages, which are built after them in code
  // but drawn below.
  s.homeSettings->transform().SetSiblingIndex(s.help->transform().GetSiblingIndex());
  s.gameSettings->transform().SetSiblingIndex(s.help->transform().GetSiblingIndex());

  UI_WebLink *homeRate = nullptr, *homeMail = nullptr, *gameRate = nullptr, *gameMail = nullptr;
  s.home = BuildSettingsPage(s.homeSettings, true, s, menus, homeRate, homeMail);
  s.game = BuildSettingsPage(s.gameSettings, false, s, menus, gameRate, gameMail);
  s.homeEyes = Eyes(s.homeSettings, {640, 400});
  // On the editor's page the eyes take the middle at y = 400, so the title is moved to the left of
  // them.
  Eyes(s.gameSettings, {0, 240 + 160});
  ui::RectOf(s.gameSettings->transform().Find("Title")->object()).anchoredPosition = {-520, 400};

  auto mailSubject = LocalisationManager::instance()
                         ? LocalisationManager::instance()->GetSharedAsset("Settings_MailSubject")
                         : nullptr;
  auto mailBody =
      LocalisationManager::instance() ? LocalisationManager::instance()->GetSharedAsset("Settings_MailBody") : nullptr;
  // With no Config both strings stay empty, and all four links are hidden below.
  const Config* config = Config::instance();
  const std::string page = config ? config->m_appPageUrl : std::string();
  const std::string contact = config ? config->m_contactMail : std::string();
  for (UI_WebLink* l : {homeRate, homeMail, gameRate, gameMail}) {
    l->m_ageGate = s.gate;
    l->m_showAddress = showAddress;
    l->mailToReciever = contact;
    l->mailToSubject = mailSubject;
    l->mailToBodyText = mailBody;
  }
  // A link with nowhere to go is not shown.
  ShowWhenSet(homeRate, !page.empty());
  ShowWhenSet(gameRate, !page.empty());
  ShowWhenSet(homeMail, !contact.empty());
  ShowWhenSet(gameMail, !contact.empty());

  s.helpPages->m_homeSettings = s.homeSettings;
  s.helpPages->m_gameSettings = s.gameSettings;

  // Home's way in: a gear in the top-right corner.
  s.settingsButton =
      Btn(menus.home, "Settings", "Settings_Title", {0, 0}, kCornerButtonSize, theme::kAction, theme::Icon::kSettings);
  PinTopRight(&s.settingsButton->object(), kCornerInset);
  Ref<SceneObject> settingsObj(s.homeSettings);
  s.settingsButton->onClick.Add([settingsObj] { menu_ui::menu::GoToScreen(settingsObj.get()); });

  // The home settings page is one of the full screens.
  Links().screens.emplace_back(s.homeSettings);
  if (UI_ScreenHandler* h = UI_ScreenHandler::instance()) h->m_Screens.emplace_back(s.homeSettings);
  // A help screen the handler already has is kept.
  if (UI_ScreenHandler* h = UI_ScreenHandler::instance(); h && !h->m_help) h->m_help = s.help;

  // The share screen's instructions wait behind the gate; so does every link leaving the app.
  if (menus.shareScreen) menus.shareScreen->m_ageGate = s.ageGate;
  Ref<UI_AgeGate> gate(s.gate);
  // Recognises the age gate by its object and gives it the follow-up action; another popup is
  // simply opened. The Ref is tested first, so the gate's object isn't touched once it is gone.
  Links().openAgeGate = [gate](SceneObject* popup, std::function<void()> then) {
    if (gate && popup == &gate->object())
      gate->OpenFor(std::move(then));
    else
      menu_ui::menu::Open(popup);
  };
  // Until the agreement page is there, Terms and Privacy show the built-in text.
  s.home->m_builtInLegal = showLegal;
  s.game->m_builtInLegal = showLegal;

  s.homeSettings->SetActive(false);
  s.gameSettings->SetActive(false);
  return s;
}
