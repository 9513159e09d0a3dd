/*
 * Assembles the menu and ties it to the rest of the app. BuildMenuScreens registers the hooks,
 * runs the panel builders so that each fills its part of one MenuScreenSet, then links the
 * screens, hands out sounds, joins the scene's screen handler and goes to home. ConnectMenuScreens
 * takes that finished set and gives the whole-story player its popups and navigation callbacks.
 * Buttons and callbacks capture Ref handles instead of the set itself, which is only a bundle of
 * raw pointers.
 */
#include "menu_ui/MenuScreens.h"

#include <filesystem>
#include <initializer_list>

#include "engine/platform/Paths.h"
#include "engine/ui/Ui.h"
#include "menu_ui/MenuLinks.h"
#include "menu_ui/MenuPanels.h"
#include "menu_ui/NavBehaviours.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/UI_NameStory.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "recording/RecordFullStory.h"
#include "scene/BlacklistObject.h"
#include "scene/ContentData.h"
#include "startup/Startup.h"

using namespace engine;

namespace {
using Panels = std::initializer_list<SceneObject*>;

// The menu links name the screens; home and My Stories get their buttons' ways.
void LinkScreens(const MenuScreenSet& s) {
  auto& L = Links();
  L.editorScreen = s.editor;
  L.homePanel = s.home;
  L.myStoriesPanel = s.myStories;
  L.namePanel = s.naming;
  L.screens = {Ref<SceneObject>(s.home), Ref<SceneObject>(s.myStories), Ref<SceneObject>(s.naming),
               Ref<SceneObject>(s.share), Ref<SceneObject>(s.editor)};
  Ref<UI_IntroScreen> in(s.intro);
  // The buttons are used unchecked, so the home and My Stories builders must have filled them in
  // by now. The handle is tested at click time: an empty one makes the click do nothing.
  s.newStoryButton->onClick.Add([in] {
    if (in) in->NewGame();
  });
  Ref<SceneObject> storiesObj(s.myStories), homeObj(s.home);
  s.myStoriesButton->onClick.Add([storiesObj] { menu_ui::menu::GoToScreen(storiesObj.get()); });
  s.storiesHomeButton->onClick.Add([homeObj] { menu_ui::menu::GoToScreen(homeObj.get()); });
}

// Every panel opens with a sound drawn from the interface's transition library.
void GiveTransitionSounds(Panels panels) {
  auto libs = scene::content_data::LoadAudioLibs(scene::content_data::DefaultAudioLibsFile());
  auto it = libs.find("transitions");
  // With no "transitions" entry, or an empty one, the panels keep the sounds they have.
  if (it == libs.end() || it->second.empty()) return;
  auto lib = std::make_shared<AudioLib>();
  lib->m_clips = it->second;
  for (auto* o : panels) {
    // The panels share one clip library. One without a UI_SwitchableScreen is skipped, but a null
    // panel pointer is not allowed here.
    if (auto* sw = o->GetComponent<UI_SwitchableScreen>()) sw->m_transSounds = lib;
  }
}

// A screen handler in the scene switches these panels: they join its list (home first
// when the list was empty) unless the scene listed them already.
void JoinScreenHandler(const MenuScreenSet& s) {
  UI_ScreenHandler* h = UI_ScreenHandler::instance();
  if (!h) return;
  // Read before the loop, because the loop itself fills the list.
  const bool wasEmpty = h->m_Screens.empty();
  for (auto* o : {s.home, s.myStories, s.naming, s.share, s.editor}) {
    bool listed = false;
    for (auto& r : h->m_Screens) listed = listed || r.get() == o;
    if (!listed) h->m_Screens.emplace_back(o);
  }
  // Home is the first one added to an empty list, so it sits at index 0. A list the scene filled
  // keeps its own first screen.
  if (wasEmpty) h->m_firstScrren = 0;
  if (!h->m_share) h->m_share = s.share;
}
}  // namespace

std::vector<std::shared_ptr<BlacklistObject>> LoadBuiltInWordLists() {
  std::vector<std::shared_ptr<BlacklistObject>> out;
  const auto dir = Paths::AssetsDir() / "wordlists";
  std::error_code ec;
  for (const char* lang : {"English", "Arabic"}) {
    // The error_code overload reports a failed check as false instead of throwing, so an
    // unreadable folder is skipped like an absent one. With neither language present the result is
    // empty.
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
  using namespace menu_ui::panels;
  MenuScreenSet s;
  const Context ctx{&canvasRoot, options.animated};
  ui::RegisterUiAnimProperties();
  RegisterMenuNavBehaviours();
  RegisterHomeStateHooks();
  RegisterShareStateHooks();

  // Drawing order: the later a panel is built, the more it covers.
  BuildEditorStandin(ctx, options, s);
  BuildHome(ctx, s);
  BuildMyStories(ctx, s);
  BuildNamePage(ctx, options, s);
  BuildSharePage(ctx, options, s);
  BuildInfoPopups(ctx, s);
  BuildStoryActionsPopup(ctx, s);
  BuildDeletePopup(ctx, s);
  BuildSaveToDevicePopup(ctx, s);
  BuildFilmingPanel(ctx, s);

  LinkScreens(s);
  // These need the finished set: actions and download are components, dereferenced to reach their
  // objects. The editor and the filming panel get no transition sound from here.
  GiveTransitionSounds({s.home, s.myStories, s.naming, s.share, s.tooManyStories, s.confirmSavePopup,
                        s.downloadFinishedPopup, s.storageErrorPopup, s.shareConfirmPopup, s.shareHowTo, s.deletePopup,
                        &s.actions->object(), &s.download->object()});
  JoinScreenHandler(s);
  // The active flags are put in a known state before the first GoToScreen, with home as the one
  // main screen switched on.
  for (auto* o : {s.myStories, s.naming, s.share, s.editor}) o->SetActive(false);
  s.home->SetActive(true);
  menu_ui::menu::GoToScreen(s.home);
  return s;
}

void ConnectMenuScreens(const MenuScreenSet& set) {
  // Set before the player check, so the intro video works even when there is no whole-story
  // player.
  Startup::Hooks().playIntroVideo = [] { FullScreenVideoPlayer::PlayIntroVideo(); };
  auto* full = RecordFullStory::instance();
  if (!full) return;
  full->storageErrorPopup = set.storageErrorPopup;
  full->m_downloadFinishedPopup = set.downloadFinishedPopup;
  Ref<UI_NameStory> name(set.name);
  Ref<UI_ShareScreen> share(set.shareScreen);
  Ref<SceneObject> naming(set.naming), stories(set.myStories), home(set.home);
  auto& sc = full->screens;
  // A transition callback that is already set is kept; the callbacks below replace whatever was
  // there.
  if (!sc.doRandomTransition) sc.doRandomTransition = [] { menu_ui::menu::DoRandomTransition(); };
  // The naming screen is shown first and its component initialised after that.
  sc.completeStory = [naming, name] {
    menu_ui::menu::GoToScreen(naming.get());
    if (name) name->Initialise();
  };
  sc.goToMyStories = [stories] { menu_ui::menu::GoToScreen(stories.get()); };
  sc.switchToHome = [home] { menu_ui::menu::GoToScreen(home.get()); };
  sc.openScreen = [](SceneObject* popup) { menu_ui::menu::Open(popup); };
  sc.shareScreenMetadata = [share](std::shared_ptr<StoryMetadata> meta) {
    if (share) share->m_currentStoryMetadata = std::move(meta);
  };
}
