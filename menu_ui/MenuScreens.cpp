#include "menu_ui/MenuScreens.h"

#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Ui.h"
#include "localisation/LanguageId.h"
#include "localisation/LocalisedAsset.h"
#include "localisation/LocalisedTextField.h"
#include "engine/anim/AnimatorController.h"
#include "menu_ui/NavBehaviours.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_Carousel.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_NameStory.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "recording/RecordFullStory.h"
#include "scene/BackgroundData.h"
#include "scene/BlacklistObject.h"
#include "scene/ContentData.h"
#include "startup/config/Config.h"
#include "startup/Startup.h"

using namespace engine;
namespace B = engine::ui::Build;

namespace {
const Color kInk{0.12f, 0.14f, 0.22f, 1};
const Color kPanel{0.98f, 0.95f, 0.88f, 1};
const Color kBlue{0.25f, 0.55f, 0.95f, 1};
const Color kGreen{0.22f, 0.68f, 0.38f, 1};
const Color kRed{0.86f, 0.3f, 0.28f, 1};
const Color kOrange{0.98f, 0.6f, 0.2f, 1};
const Color kDim{0, 0, 0, 0.55f};

bool g_animated = true;

// The label follows the interface language: its English text as built, and Arabic.
void Words(ui::Text* t, const std::string& key, const char* arabic, bool wraps = false) {
  if (!t) return;
  auto asset = std::make_shared<LocalisedAsset>("menu_" + key);
  asset->SetTitle();
  asset->m_data.m_info.push_back(LocalisedInfo{key, LanguageId::English, t->text});
  asset->m_data.m_info.push_back(LocalisedInfo{key, LanguageId::Arabic, arabic});
  auto* f = t->object().AddComponent<LocalisedTextField>();
  f->m_text = t;
  f->m_asset = asset;
  f->m_style = LocalisedTextField::textStyle::header;
  f->doesWordWrap = wraps;
  f->GetStandardFont();
  f->ApplyLanguage();
}

ui::Text* LabelOf(ui::Button* b) {
  auto* l = b ? b->transform().Find("Label") : nullptr;
  return l ? l->object().GetComponent<ui::Text>() : nullptr;
}

ui::Button* Say(ui::Button* b, const std::string& key, const char* arabic) {
  Words(LabelOf(b), key, arabic);
  return b;
}

// Gives a panel its fade and its open/close animation.
void Animate(SceneObject* o, const char* controller) {
  if (!g_animated) return;
  if (!o->GetComponent<ui::CanvasGroup>()) o->AddComponent<ui::CanvasGroup>();
  if (auto c = AnimatorControllers::Get(controller)) o->AddComponent<Animator>(c);
}

SceneObject* FullPanel(SceneObject* parent, const std::string& name, Color bg) {
  SceneObject* o = B::Stretched(parent, name);
  auto* img = o->AddComponent<ui::Image>();
  img->color = bg;
  return o;
}

SceneObject* Screen(SceneObject* parent, const std::string& name, Color bg) {
  SceneObject* o = FullPanel(parent, name, bg);
  Animate(o, "screen_inout");
  return o;
}

ui::Text* Label(SceneObject* parent, const std::string& name, const std::string& text, int size, Vec2 pos, Vec2 box,
                Color c = kInk, const char* arabic = nullptr, const std::string& key = {}, bool wraps = false) {
  auto* t = B::Text(parent, name, text, size, c, pos, box);
  if (arabic) Words(t, key.empty() ? name : key, arabic, wraps);
  return t;
}

// A dimmed full-screen popup with a card in the middle; returns the popup object, the card in `card`.
SceneObject* Popup(SceneObject* parent, const std::string& name, const std::string& message, const char* arabic,
                   SceneObject*& card, Vec2 size = {1000, 560}, bool plainScreen = true,
                   const char* controller = "popup_inout") {
  SceneObject* o = FullPanel(parent, name, kDim);
  Animate(o, controller);
  auto* c = B::Image(o, "Card", ui::UiSprites::RoundedRect(), kPanel, {0, 0}, size, ui::Image::Type::Sliced);
  card = &c->object();
  Label(card, "Message", message, 54, {0, size.y / 2 - 150}, {size.x - 80, 220}, kInk, arabic, name + "_message", true);
  if (plainScreen) o->AddComponent<MenuScreen>();
  o->SetActive(false);
  return o;
}

// A popup with one button that closes it.
SceneObject* InfoPopup(SceneObject* parent, const std::string& name, const std::string& message, const char* arabic) {
  SceneObject* card = nullptr;
  SceneObject* o = Popup(parent, name, message, arabic, card);
  auto* ok = Say(B::Button(card, "OK", "OK", {0, -170}, {320, 130}, kGreen), "ok", "حسنا");
  Ref<SceneObject> self(o);
  ok->onClick.Add([self] { Menu::Close(self.get()); });
  return o;
}

Template StoryButtonTemplate() {
  return Template{"menu_story_button", [](SceneObject& root) {
                    auto& rt = ui::RectOf(root);
                    rt.sizeDelta = {400, 290};
                    auto* card = root.AddComponent<ui::Image>();
                    card->sprite = ui::UiSprites::RoundedRect();
                    card->type = ui::Image::Type::Sliced;
                    card->color = Color::white();
                    auto* main = root.AddComponent<ui::Button>();
                    main->targetGraphic = Ref<ui::Graphic>(card);
                    auto* preview = B::Image(&root, "Preview", nullptr, Color::white(), {0, 30}, {370, 208});
                    preview->preserveAspect = true;
                    preview->raycastTarget = false;
                    auto* title = B::Text(&root, "Title", "", 34, kInk, {0, -112}, {380, 56});
                    title->horizontalOverflow = ui::HorizontalWrapMode::Wrap;
                    title->resizeTextForBestFit = true;
                    title->resizeTextMinSize = 16;
                    title->resizeTextMaxSize = 34;
                    auto* del = B::Button(&root, "Delete", "X", {170, 115}, {90, 90}, kRed);
                    auto* b = root.AddComponent<UI_StorySelectButton>();
                    b->m_butt = main;
                    b->m_delete = del;
                    b->m_title = title;
                    b->m_bg = preview;
                  }};
}

Template NewButtonTemplate() {
  return Template{"menu_new_story_button", [](SceneObject& root) {
                    auto& rt = ui::RectOf(root);
                    rt.sizeDelta = {400, 290};
                    auto* card = root.AddComponent<ui::Image>();
                    card->sprite = ui::UiSprites::RoundedRect();
                    card->type = ui::Image::Type::Sliced;
                    card->color = {1, 1, 1, 0.55f};
                    auto* b = root.AddComponent<ui::Button>();
                    b->targetGraphic = Ref<ui::Graphic>(card);
                    B::Text(&root, "Plus", "+", 140, kBlue, {0, 30}, {300, 180});
                    Words(B::Text(&root, "Label", "New story", 36, kInk, {0, -100}, {380, 60}), "new_story_slot", "قصة جديدة");
                    root.AddComponent<UI_StoryNewButton>()->m_button = b;
                  }};
}
}  // namespace

std::vector<std::shared_ptr<BlacklistObject>> LoadBuiltInWordLists() {
  std::vector<std::shared_ptr<BlacklistObject>> out;
  const auto dir = Paths::AssetsDir() / "wordlists";
  std::error_code ec;
  for (const char* lang : {"English", "Arabic"}) {
    if (!std::filesystem::exists(dir / lang / "Blacklist.xml", ec)) continue;
    auto l = std::make_shared<BlacklistObject>();
    l->m_lang = lang;
    l->m_listFilePath = (dir / lang).string() + "/";
    l->LoadBlacklist();
    out.push_back(l);
  }
  return out;
}

MenuScreenSet BuildMenuScreens(SceneObject& canvasRoot, const MenuBuildOptions& options) {
  MenuScreenSet s;
  SceneObject* root = &canvasRoot;
  auto& L = Links();
  g_animated = options.animated;
  ui::RegisterUiAnimProperties();
  RegisterMenuNavBehaviours();
  RegisterHomeStateHooks();
  RegisterShareStateHooks();

  // ---- editor stand-in --------------------------------------------------------------
  s.editor = options.editorScreen;
  if (!s.editor) {
    s.editor = B::Stretched(root, "EditorScreen");
    s.editor->AddComponent<MenuScreen>();
  }

  // ---- home ---------------------------------------------------------------------------
  s.home = Screen(root, "HomeScreen", {0.55f, 0.8f, 0.97f, 1});
  Label(s.home, "Title", "storystage", 120, {0, 400}, {1400, 170}, Color::white());
  {
    // Tips carousel: pages laid out side by side inside a masked window.
    auto* window = B::Image(s.home, "Carousel", ui::UiSprites::RoundedRect(), {1, 1, 1, 0.35f}, {0, 60}, {1000, 380},
                            ui::Image::Type::Sliced);
    window->object().AddComponent<ui::Mask>();
    SceneObject* strip = B::Node(&window->object(), "Pages", {0, 0}, {3000, 380}, {0, 0.5f});
    ui::RectOf(*strip).pivot = {0, 0.5f};
    auto* row = strip->AddComponent<ui::HorizontalLayoutGroup>();
    row->childAlignment = ui::TextAnchor::MiddleLeft;
    const char* tips[] = {"Pick a place and friends for your story", "Move them and talk while you record",
                          "Keep your stories and make videos"};
    const char* tipsArabic[] = {"اختر مكانا وأصدقاء لقصتك", "حركهم وتكلم أثناء التسجيل", "احفظ قصصك واصنع فيديوهات"};
    const Color tipColors[] = {kOrange, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
      SceneObject* page = B::Node(strip, "Page" + std::to_string(i), {0, 0}, {1000, 380});
      auto* le = page->AddComponent<ui::LayoutElement>();
      le->preferredWidth = 1000;
      le->preferredHeight = 380;
      B::Image(page, "Icon", ui::UiSprites::Icon(i, tipColors[i]), Color::white(), {-330, 0}, {220, 220});
      Label(page, "Tip", tips[i], 50, {90, 0}, {560, 300}, kInk, tipsArabic[i], "tip" + std::to_string(i), true);
    }
    auto* car = window->object().AddComponent<UI_Carousel>();
    car->m_PanelScroll = strip;
    car->snapTime = 8;
    auto* left = B::Button(&window->object(), "Left", "<", {-440, 0}, {100, 140}, {1, 1, 1, 0.8f}, kInk);
    auto* right = B::Button(&window->object(), "Right", ">", {440, 0}, {100, 140}, {1, 1, 1, 0.8f}, kInk);
    car->m_leftButton = &left->object();
    car->m_rightButton = &right->object();
    Ref<UI_Carousel> cr(car);
    left->onClick.Add([cr] { if (cr) cr->shiftLeft(); });
    right->onClick.Add([cr] { if (cr) cr->shiftRight(); });
    for (int i = 0; i < 3; ++i) {
      auto* dot = B::Button(s.home, "Page" + std::to_string(i) + "Dot", nullptr, {-110.0f + 110.0f * i, -170}, {60, 60},
                            Color::white());
      dot->GetComponent<ui::Image>()->sprite = ui::UiSprites::Knob();
      dot->GetComponent<ui::Image>()->type = ui::Image::Type::Simple;
      auto* cb = dot->object().AddComponent<UI_CarouselButton>();
      cb->myCarousel = car;
      cb->index = i;
      car->m_carouselButtons.emplace_back(cb);
    }
    s.carousel = car;
  }
  s.newStoryButton = Say(B::Button(s.home, "NewStory", "New story", {-330, -360}, {560, 170}, kGreen), "new_story", "قصة جديدة");
  s.myStoriesButton = Say(B::Button(s.home, "MyStories", "My Stories", {330, -360}, {560, 170}, kBlue), "my_stories", "قصصي");
  s.intro = s.home->AddComponent<UI_IntroScreen>();

  // ---- My Stories ---------------------------------------------------------------------------
  s.myStories = Screen(root, "MyStoriesScreen", {0.99f, 0.87f, 0.62f, 1});
  Label(s.myStories, "Title", "My Stories", 90, {0, 455}, {1200, 130}, kInk, "قصصي", "my_stories_title");
  s.storiesHomeButton = Say(B::Button(s.myStories, "Home", "Home", {-780, 455}, {280, 120}, kBlue), "home", "الرئيسية");
  auto* view = B::ScrollView(s.myStories, "Stories", {0, -70}, {1720, 840}, false, true, true);
  view->GetComponent<ui::Image>()->color = {1, 1, 1, 0.0f};
  SceneObject* holder = &view->content->object();
  auto* grid = holder->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = {400, 290};
  grid->spacing = {30, 40};
  grid->constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 4;
  grid->padding.top = 20;
  grid->padding.left = 5;
  s.stories = s.myStories->AddComponent<UI_StorySelect>();
  s.stories->m_storyButton = StoryButtonTemplate();
  s.stories->m_newButton = NewButtonTemplate();
  s.stories->m_storyHolder = holder;
  s.stories->m_intro = s.intro;

  // ---- naming ---------------------------------------------------------------------------------
  s.naming = Screen(root, "NameStoryScreen", {0.8f, 0.9f, 0.75f, 1});
  SceneObject* nameBox = B::Node(s.naming, "Box", {0, 60}, {1400, 700});
  Label(nameBox, "Title", "Name your story", 90, {0, 250}, {1300, 130}, kInk, "اختر اسما لقصتك", "name_title");
  s.nameField = B::InputField(nameBox, "Name", "Type a name", {-110, 40}, {1080, 150}, 60);
  Words(dynamic_cast<ui::Text*>(s.nameField->placeholder.get()), "name_placeholder", "اكتب اسما");
  auto* confirm = B::Button(nameBox, "Confirm", nullptr, {560, 40}, {170, 150}, kGreen);
  auto* tick = B::Image(&confirm->object(), "Tick", ui::UiSprites::Checkmark(), Color::white(), {0, 0}, {110, 110});
  tick->raycastTarget = false;
  auto* bad = Label(nameBox, "BadName", "Please choose another name", 44, {0, -110}, {1300, 80}, kRed, "من فضلك اختر اسما آخر", "name_refused");
  bad->object().SetActive(false);
  s.name = s.naming->AddComponent<UI_NameStory>();
  s.name->m_confirmButton = confirm;
  s.name->m_inputField = s.nameField;
  s.name->m_badLanguageText = &bad->object();
  s.name->m_buttonImage = tick;
  s.name->m_tick = ui::UiSprites::Checkmark();
  s.name->m_cross = ui::UiSprites::Icon(2, kRed);
  s.name->m_lists = options.wordLists.empty() ? LoadBuiltInWordLists() : options.wordLists;
  s.nameField->object().AddComponent<LocalisedText>()->m_text = s.nameField->textComponent;
  {
    // The box rises above the on-screen keyboard while the name is typed.
    auto* trig = s.naming->AddComponent<NameStory_AnimTrigger>();
    if (g_animated) {
      if (auto c = AnimatorControllers::Get("name_story")) trig->m_anim = nameBox->AddComponent<Animator>(c);
    }
  }

  // ---- share -----------------------------------------------------------------------------------
  s.share = Screen(root, "ShareScreen", {0.75f, 0.85f, 0.99f, 1});
  Label(s.share, "Title", "Your video is ready!", 90, {0, 330}, {1500, 130}, kInk, "الفيديو جاهز!", "share_title");
  auto* doShare = Say(B::Button(s.share, "Share", "Share", {-420, 0}, {480, 170}, kGreen), "share", "مشاركة");
  auto* cancelShare = Say(B::Button(s.share, "Cancel", "Done", {420, 0}, {480, 170}, kBlue), "share_done", "تم");
  auto* howTo = Say(B::Button(s.share, "HowTo", "How do I share?", {0, -260}, {640, 140}, kOrange), "share_how", "كيف أشارك؟");
  s.shareScreen = s.share->AddComponent<UI_ShareScreen>();
  s.shareScreen->m_doShare = doShare;
  s.shareScreen->m_cancelShare = cancelShare;
  s.shareScreen->m_instructions = howTo;
  s.shareScreen->m_ageGate = options.ageGate;
  s.shareScreen->OnEnable();

  // ---- popups ------------------------------------------------------------------------------------
  s.tooManyStories = InfoPopup(root, "TooManyStoriesPopup", "All your story places are full. Delete a story to make a new one.",
                               "كل أماكن القصص ممتلئة. احذف قصة لتصنع قصة جديدة.");
  s.confirmSavePopup = InfoPopup(root, "StorySavedPopup", "Your story is saved!", "تم حفظ قصتك!");
  s.downloadFinishedPopup = InfoPopup(root, "VideoSavedPopup", "Your video is in your Movies folder!", "الفيديو في مجلد الأفلام!");
  s.storageErrorPopup = InfoPopup(root, "StorageFullPopup", "There is not enough space for a video.", "لا توجد مساحة كافية للفيديو.");
  s.shareConfirmPopup = InfoPopup(root, "ShareConfirmPopup", "Find your video in your Movies folder to share it.",
                                  "ستجد الفيديو في مجلد الأفلام لتشاركه.");
  s.shareHowTo = InfoPopup(root, "ShareHowToPopup", "Open the gallery, pick your video and tap share.",
                            "افتح المعرض واختر الفيديو واضغط مشاركة.");
  {
    SceneObject* card = s.shareHowTo->transform().Find("Card") ? &s.shareHowTo->transform().Find("Card")->object() : nullptr;
    auto* how = s.shareHowTo->AddComponent<UI_ShareHowToScreen>();
    if (card) how->m_display = B::Image(card, "Picture", nullptr, Color::white(), {0, 30}, {180, 180});
    how->m_android = ui::UiSprites::Icon(0, kGreen);
    how->m_iOS = ui::UiSprites::Icon(3, kBlue);
  }
  {
    // From the finished video on to the share screen.
    SceneObject* card = &s.downloadFinishedPopup->transform().Find("Card")->object();
    ui::RectOf(card->transform().Find("OK")->object()).anchoredPosition = {-200, -170};
    auto* toShare = Say(B::Button(card, "Share", "Share", {200, -170}, {320, 130}, kOrange), "video_share", "مشاركة");
    Ref<SceneObject> pop(s.downloadFinishedPopup), shareObj(s.share);
    toShare->onClick.Add([pop, shareObj] {
      Menu::Close(pop.get());
      Menu::GoToScreen(shareObj.get());
    });
  }
  s.shareScreen->m_confirmPopup = s.shareConfirmPopup;
  {
    // The confirmation became the current screen; its OK leads back where sharing began.
    auto* ok = s.shareConfirmPopup->transform().Find("Card/OK")->object().GetComponent<ui::Button>();
    Ref<UI_ShareScreen> sh(s.shareScreen);
    ok->onClick.Add([sh] {
      if (sh) sh->CancelButton();
    });
  }
  s.intro->m_tooManyStories = s.tooManyStories;
  s.name->m_confirmSavePopup = s.confirmSavePopup;
  s.shareScreen->m_instructionsPopup = s.shareHowTo;

  {
    SceneObject* card = nullptr;
    SceneObject* o = Popup(root, "StoryActionsPopup", "What shall we do with this story?", "ماذا نفعل بهذه القصة؟", card,
                           {1300, 620}, false);
    s.actions = o->AddComponent<UI_LoadStoryPopup>();
    s.actions->m_play = Say(B::Button(card, "Play", "Play", {-450, -120}, {270, 150}, kGreen), "play", "تشغيل");
    s.actions->m_edit = Say(B::Button(card, "Edit", "Edit", {-150, -120}, {270, 150}, kBlue), "edit", "تعديل");
    s.actions->m_download = Say(B::Button(card, "Save", "Save", {150, -120}, {270, 150}, kOrange), "save", "حفظ");
    s.actions->m_delete = Say(B::Button(card, "Delete", "Delete", {450, -120}, {270, 150}, kRed), "delete", "حذف");
    s.actionsClose = B::Button(card, "Close", "X", {590, 250}, {90, 90}, kInk);
    Ref<UI_LoadStoryPopup> a(s.actions);
    s.actionsClose->onClick.Add([a] { if (a) Menu::Close(&a->object()); });
    s.actions->m_load = s.stories;
    s.stories->m_popup = s.actions;
  }
  {
    SceneObject* card = nullptr;
    s.deletePopup = Popup(root, "DeletePopup", "Delete this story for ever?", "هل تحذف هذه القصة نهائيا؟", card);
    s.deleteConfirm = Say(B::Button(card, "Yes", "Delete", {-220, -170}, {360, 140}, kRed), "delete_yes", "حذف");
    s.deleteCancel = Say(B::Button(card, "No", "Keep it", {220, -170}, {360, 140}, kGreen), "delete_no", "احتفظ بها");
    Ref<UI_StorySelect> st(s.stories);
    Ref<SceneObject> pop(s.deletePopup);
    s.deleteConfirm->onClick.Add([st, pop] {
      if (st) st->DeleteCurrent();
      Menu::Close(pop.get());
    });
    s.deleteCancel->onClick.Add([pop] { Menu::Close(pop.get()); });
    s.stories->m_deletePopup = s.deletePopup;
  }
  {
    SceneObject* card = nullptr;
    SceneObject* o = Popup(root, "SaveToDevicePopup", "Make a video of this story?", "هل نصنع فيديو لهذه القصة؟", card,
                           {1000, 560}, false, "download_popup");
    s.download = o->AddComponent<UI_DownloadToDevicePopup>();
    s.download->m_load = s.stories;
    s.download->m_confirmButton = Say(B::Button(card, "Yes", "Make video", {-220, -170}, {380, 140}, kGreen), "video_yes", "اصنع فيديو");
    s.downloadCancel = Say(B::Button(card, "No", "Not now", {220, -170}, {360, 140}, kBlue), "video_no", "ليس الآن");
    Ref<UI_DownloadToDevicePopup> d(s.download);
    s.downloadCancel->onClick.Add([d] {
      if (!d) return;
      Menu::Close(&d->object());
      // Without a closing animation the hook's moment is now.
      if (!d->GetComponent<Animator>()) UI_StartDownloadRecording::Raise(&d->object());
    });
    s.actions->m_downloadToDevicePopup = o;
  }

  // ---- links ---------------------------------------------------------------------------------------
  L.editorScreen = s.editor;
  L.homePanel = s.home;
  L.myStoriesPanel = s.myStories;
  L.namePanel = s.naming;
  L.screens = {Ref<SceneObject>(s.home), Ref<SceneObject>(s.myStories), Ref<SceneObject>(s.naming),
               Ref<SceneObject>(s.share), Ref<SceneObject>(s.editor)};
  Ref<UI_StorySelect> st(s.stories);
  Ref<UI_IntroScreen> in(s.intro);
  s.newStoryButton->onClick.Add([in] { if (in) in->NewGame(); });
  Ref<SceneObject> storiesObj(s.myStories), homeObj(s.home);
  s.myStoriesButton->onClick.Add([storiesObj] { Menu::GoToScreen(storiesObj.get()); });
  s.storiesHomeButton->onClick.Add([homeObj] { Menu::GoToScreen(homeObj.get()); });

  // Every panel opens with a sound drawn from the interface's transition library.
  {
    auto libs = ContentData::LoadAudioLibs(ContentData::DefaultAudioLibsFile());
    auto it = libs.find("transitions");
    if (it != libs.end() && !it->second.empty()) {
      auto lib = std::make_shared<AudioLib>();
      lib->m_clips = it->second;
      for (auto* o : {s.home, s.myStories, s.naming, s.share, s.tooManyStories, s.confirmSavePopup,
                      s.downloadFinishedPopup, s.storageErrorPopup, s.shareConfirmPopup, s.shareHowTo, s.deletePopup,
                      &s.actions->object(), &s.download->object()}) {
        if (auto* sw = o->GetComponent<UI_SwitchableScreen>()) sw->m_transSounds = lib;
      }
    }
  }
  // A screen handler in the scene switches these panels: they join its list (home first
  // when the list was empty) unless the scene listed them already.
  if (UI_ScreenHandler* h = UI_ScreenHandler::instance()) {
    const bool wasEmpty = h->m_Screens.empty();
    for (auto* o : {s.home, s.myStories, s.naming, s.share, s.editor}) {
      bool listed = false;
      for (auto& r : h->m_Screens) listed = listed || r.get() == o;
      if (!listed) h->m_Screens.emplace_back(o);
    }
    if (wasEmpty) h->m_firstScrren = 0;
    if (!h->m_share) h->m_share = s.share;
  }
  for (auto* o : {s.myStories, s.naming, s.share, s.editor}) o->SetActive(false);
  s.home->SetActive(true);
  Menu::GoToScreen(s.home);
  return s;
}

void ConnectMenuScreens(const MenuScreenSet& set) {
  Startup::Hooks().playIntroVideo = [] { FullScreenVideoPlayer::PlayIntroVideo(); };
  auto* full = RecordFullStory::instance();
  if (!full) return;
  full->storageErrorPopup = set.storageErrorPopup;
  full->m_downloadFinishedPopup = set.downloadFinishedPopup;
  Ref<UI_NameStory> name(set.name);
  Ref<UI_ShareScreen> share(set.shareScreen);
  Ref<SceneObject> naming(set.naming), stories(set.myStories), home(set.home);
  auto& sc = full->screens;
  if (!sc.doRandomTransition) sc.doRandomTransition = [] { Menu::DoRandomTransition(); };
  sc.completeStory = [naming, name] {
    Menu::GoToScreen(naming.get());
    if (name) name->Initialise();
  };
  sc.goToMyStories = [stories] { Menu::GoToScreen(stories.get()); };
  sc.switchToHome = [home] { Menu::GoToScreen(home.get()); };
  sc.openScreen = [](SceneObject* popup) { Menu::Open(popup); };
  sc.shareScreenMetadata = [share](std::shared_ptr<StoryMetadata> meta) {
    if (share) share->m_currentStoryMetadata = std::move(meta);
  };
}
