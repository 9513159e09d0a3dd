/*
 * Runs the home screen's choices and starts full-screen videos. Starting or opening a story first
 * consults the stored story files, and only then changes screen, prepares the editor, clears the
 * scene and hands over to the recorder. The video functions are static and share two file-level
 * values: an optional replacement for the network check, and the text LastPlayed returns. Two
 * animator hooks pass their moment on to callbacks in the menu links.
 */
#include "menu_ui/UI_IntroScreen.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/anim/AnimatorController.h"
#include "engine/net/Reachability.h"
#include "engine/platform/Paths.h"
#include "engine/video/VideoPlayer.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "startup/config/Config.h"
#include "startup/config/StartupQuality.h"
#include "story/StoryDataManager.h"

namespace {
std::function<bool()> g_reachable;
std::string g_lastPlayed;

int MaxStories() {
  if (auto* c = Config::instance()) return c->m_maxStories;
  return StoryDataManager::s_configMaxStories;
}
}  // namespace

void UI_IntroScreen::OnEnable() {
  menu_ui::menu::MoveCamera(0, 0);
  menu_ui::menu::Analytics("main_menu_loaded");
  if (m_toyButton) m_toyButton->SetActive(false);
  menu_ui::menu::HideTutorials();
  if (auto* a = UI_Audio::instance()) a->DuckMusic(false);
  // Worked out again each time the screen is enabled, so the button follows stories added or
  // deleted meanwhile.
  if (m_loadButton) m_loadButton->SetActive(!FirstListedStory().empty());
}

std::string UI_IntroScreen::FirstListedStory() const {
  StoryDataManager manager;
  manager.maxStoryCount = MaxStories();
  manager.PopulateFilepathList();
  // Unfinished stories are removed at start and when the list opens: they are never listed.
  for (const std::string& path : manager.GetFiles()) {
    // A story whose metadata cannot be loaded is passed over like an unfinished one.
    auto meta = manager.LoadStoryMetadataForStorypath(path);
    if (meta && meta->completed) return path;
  }
  return {};
}

bool UI_IntroScreen::CheckStories() {
  StoryDataManager manager;
  manager.maxStoryCount = MaxStories();
  manager.PopulateFilepathList();
  // With a limit of 10, nine files leave room for one more and ten open the popup. Files count
  // here whatever their completed flag says.
  if (static_cast<int>(manager.GetFiles().size()) < manager.maxStoryCount) return true;
  menu_ui::menu::Open(m_tooManyStories.get());
  return false;
}

void UI_IntroScreen::NewGame() {
  // Checked before anything is touched: a refusal leaves the player on this screen with the popup
  // open.
  if (!CheckStories()) return;
  menu_ui::menu::DoRandomTransition();
  GoToScreen(Links().editorScreen.get());
  menu_ui::menu::InitialiseEditor(MenuLoadType::newGame);
  if (auto* h = SceneObjectHandler::instance()) h->ClearGame();
  if (auto* r = RecordSequence::instance()) r->CreateNewStory();
}

void UI_IntroScreen::LoadGame() {
  // Numbering starts at 1, so a fixed "story_0" never exists: open what the list shows first.
  const std::string path = FirstListedStory();
  // The files may have changed since the button was shown, so an empty result hides it and stays
  // on this screen.
  if (path.empty()) {
    if (m_loadButton) m_loadButton->SetActive(false);
    return;
  }
  menu_ui::menu::DoRandomTransition();
  GoToScreen(Links().editorScreen.get());
  menu_ui::menu::InitialiseEditor(MenuLoadType::loadGame);
  if (auto* h = SceneObjectHandler::instance()) h->ClearGame();
  if (auto* r = RecordSequence::instance()) r->BeginStoryLoad(path, true);
  menu_ui::menu::CheckNewSceneButtonValidity();
}

void FullScreenVideoPlayer::PlayIntroVideo() {
  if (StartupQuality::m_lowQuality) {
    Debug::Log("intro video skipped in low quality");
    g_lastPlayed.clear();
    return;
  }
  auto path = engine::Paths::AssetsDir() / kVideoFolder / kIntroVideo;
  g_lastPlayed = path.string();
  if (!engine::video::VideoPlayer::PlayFullScreen(path.string(), engine::video::VideoPlayer::Controls::Hidden)) {
    Debug::Log("intro video could not be played: " + path.string());
  }
}

std::string FullScreenVideoPlayer::OnlineAddress(const std::string& url) {
  // Only a copy is lowered for the prefix test, so a scheme in capitals is recognised and the
  // address keeps its own spelling. The unsigned char cast is needed because tolower is undefined
  // for most negative values.
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) return url;
  return "https://" + url;
}

void FullScreenVideoPlayer::SetReachabilityProbe(std::function<bool()> probe) { g_reachable = std::move(probe); }
const std::string& FullScreenVideoPlayer::LastPlayed() { return g_lastPlayed; }

void FullScreenVideoPlayer::PlayOnlineVideo(const std::string& url) {
  const std::string address = OnlineAddress(url);
  // A probe that is set replaces the real check completely.
  const bool online = g_reachable ? g_reachable() : engine::Reachability::IsReachable();
  if (!online) {
    g_lastPlayed.clear();
    return;
  }
  PlayVideo(address);
}

void FullScreenVideoPlayer::PlayVideo(const std::string& path) {
  g_lastPlayed = path;
  if (!engine::video::VideoPlayer::PlayFullScreen(path, engine::video::VideoPlayer::Controls::Full)) {
    Debug::Log("video could not be played: " + path);
  }
}

void UI_IntroVideo::Start() {
  // The early return also protects base.back(), which needs a non-empty string. The folders
  // "media" and "media/" lead to the same address.
  if (serverFolder.empty()) return;
  std::string base = serverFolder;
  if (base.back() != '/') base += '/';
  FullScreenVideoPlayer::PlayOnlineVideo(base + kFileName);
}

void StartCarouselAnimation::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (Links().populateAssetBar) Links().populateAssetBar();
}

void SetIntroAnimationFinished::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&) {
  if (Links().setIntroAnimationFinished) Links().setIntroAnimationFinished();
}

// The names must match those in the controller data. Each lambda makes a fresh hook and ignores
// the fields, as neither hook has any to set.
void RegisterHomeStateHooks() {
  engine::StateBehaviours::Register("StartCarouselAnimation", [](const engine::BehaviourFields&) {
    return std::unique_ptr<engine::StateMachineBehaviour>(new StartCarouselAnimation());
  });
  engine::StateBehaviours::Register("SetIntroAnimationFinished", [](const engine::BehaviourFields&) {
    return std::unique_ptr<engine::StateMachineBehaviour>(new SetIntroAnimationFinished());
  });
}
