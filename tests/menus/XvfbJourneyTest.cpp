// The menu journey clicked and typed with xdotool into a real window on a private X server:
// the X events travel through SDL and the engine's input like a user's.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "device/AndroidUtils.h"
#include "engine/platform/Host.h"
#include "engine/render/Renderer.h"
#include "menu_ui/UI_NameStory.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "recording/RecordFullStory.h"
#include "recording/RecordSequence.h"
#include "tests/menus/MenuStage.h"
#include "tests/platform/Xvfb.h"

using namespace menutest;

namespace {

// Drives a story's whole life by mouse and keyboard on a private X server: a new story, a recorded
// scene, playback, naming, download and delete. Shell runs the xdotool commands, and XUser turns a
// scene object into window coordinates, sends the event and then steps the stage so that the
// engine takes it in. Each step needs the screen that the one before it opened. The display
// variables have to be set before the host starts, because the window is created on the display
// they name.
constexpr int kW = 640, kH = 360;
constexpr const char* kTitle = "storystage-menus-xvfb";

// Returns what the command printed, without its trailing line breaks. The exit status is dropped,
// so a command that fails without printing, or a popen that fails, gives an empty string; the
// callers that need an answer test for that.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Keeps a reference to the stage, so it must not outlive it.
struct XUser {
  MenuStage& m;
  std::string window;
  void Click(engine::SceneObject* o) {
    engine::Vec2 p = MenuStage::Centre(o);
    // The engine measures y from the bottom and X from the top, hence the flip: a centre at y 100
    // becomes 360 - 100 = 260. This holds only while the window is kW by kH.
    const int x = static_cast<int>(p.x), y = kH - static_cast<int>(p.y);
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    // pclose has waited for xdotool to exit, so the event is sent before these frames run and pick
    // it up.
    m.Step(m.settleFrames + 4);
  }
  void Click(engine::Component* c) { Click(&c->object()); }
  void Key(const std::string& name) {
    Shell("xdotool key --window " + window + " " + name);
    m.Step(m.settleFrames + 4);
  }
  void Type(const std::string& text) {
    // The quotes keep "Owl Night" one argument for the shell, so the text itself must hold no
    // single quote.
    Shell("xdotool type --window " + window + " --delay 1 '" + text + "'");
    m.Step(4);
  }
};

}  // namespace

TEST(MenuXvfb, JourneyClickedThroughAWindow) {
  if (Shell("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  sstest::Xvfb x;
  std::string error;
  if (!x.Start(error)) GTEST_SKIP() << error;
  const char* oldDisplay = std::getenv("DISPLAY");
  // Copied, because setenv may invalidate the pointer from getenv. Unset and empty both end up as
  // an empty string here.
  const std::string saved = oldDisplay ? oldDisplay : "";
  setenv("DISPLAY", x.display().c_str(), 1);
  // With either variable set, SDL could choose another video driver and the window would not open
  // on the private server.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  TempDir data, movies;
  {
    engine::HostOptions o;
    o.width = kW;
    o.height = kH;
    o.fps = 1000;
    o.title = kTitle;
    engine::Host host(o);
    ASSERT_TRUE(host.Init(&error)) << error;
    ASSERT_NE(host.window(), nullptr);
    host.AttachRenderer();
    {
      MenuStage m(data.path, movies.path, {}, true, kW, kH);
      engine::RenderPipeline::Install(engine::MakeSoftwareWindowRenderer(host.window()));
      m.Step(2);
      // --sync waits until a window with this title exists; head keeps one id, since the later
      // commands address a single window.
      XUser user{m, Shell(std::string("xdotool search --sync --name ") + kTitle + " | head -1")};
      ASSERT_FALSE(user.window.empty());

      user.Click(m.screens.newStoryButton);
      ASSERT_TRUE(m.screens.editor->activeInHierarchy());
      ASSERT_TRUE(m.session->RecordDemoScene(0, 0.5, {}));
      RecordFullStory::instance()->PlayBackEntireStory(false, true, RecordFullStory::PostRecordDestination::name);
      ASSERT_TRUE(m.StepUntil([] { return !RecordFullStory::instance()->busy(); }, 900));
      m.Step(m.settleFrames);
      ASSERT_TRUE(m.screens.naming->activeInHierarchy());

      // The page opens ready for typing: a keyboard user has no other way into the field.
      ASSERT_TRUE(m.screens.nameField->isFocused());
      user.Click(m.screens.nameField);  // a mouse user clicks into it all the same
      ASSERT_TRUE(m.screens.nameField->isFocused());
      user.Type("Owl Night");
      EXPECT_EQ(m.screens.nameField->text(), "Owl Night");
      // No keyboard covers a desktop window: the page stays where it is.
      EXPECT_TRUE(m.screens.naming->GetComponent<NameStory_AnimTrigger>()->centered);
      user.Key("Return");  // Return takes the name as the tick does
      ASSERT_TRUE(m.screens.myStories->activeInHierarchy());
      user.Click(m.screens.confirmSavePopup->transform().Find("Card/OK")->object().GetComponent<engine::ui::Button>());

      ASSERT_FALSE(m.screens.stories->m_buttons.empty());
      auto* story = m.screens.stories->m_buttons[0]->GetComponent<UI_StorySelectButton>();
      ASSERT_TRUE(story);
      // The list shows the name in capitals, while the field above kept it as typed.
      EXPECT_EQ(story->m_title->text, "OWL NIGHT");

      user.Click(story->m_butt.get());
      user.Click(m.screens.actions->m_download.get());
      ASSERT_TRUE(m.screens.download->object().activeInHierarchy());
      auto* bridge = AndroidUtils::instance();
      // Counted before the confirmation, so that the new video can be told from earlier ones.
      const size_t before = bridge->savedVideos().size();
      user.Click(m.screens.download->m_confirmButton.get());
      ASSERT_TRUE(RecordFullStory::instance()->busy());
      ASSERT_TRUE(m.StepUntil([] { return !RecordFullStory::instance()->busy(); }, 900));
      // The recorder being idle does not mean the file is stored. Both conditions are needed: no
      // save is running before the first one starts, either.
      ASSERT_TRUE(
          m.StepUntil([&] { return bridge->savesRunning() == 0 && bridge->savedVideos().size() > before; }, 3000));
      EXPECT_TRUE(fs::exists(bridge->savedVideos().back()));
      EXPECT_EQ(fs::path(bridge->savedVideos().back()).parent_path(), movies.path);
      m.Step(m.settleFrames);
      user.Click(
          m.screens.downloadFinishedPopup->transform().Find("Card/OK")->object().GetComponent<engine::ui::Button>());

      story = m.screens.stories->m_buttons[0]->GetComponent<UI_StorySelectButton>();
      ASSERT_TRUE(story);
      // A copy, because the path is still needed after the story and its entry are deleted.
      const std::string path = story->m_path;
      user.Click(story->m_delete.get());
      ASSERT_TRUE(m.screens.deletePopup->activeInHierarchy());
      user.Click(m.screens.deleteConfirm);
      EXPECT_FALSE(fs::exists(path));
      EXPECT_EQ(m.screens.stories->m_buttons[0]->GetComponent<UI_StorySelectButton>(), nullptr);
    }
    // The stage's scope has closed, so the stage is destroyed before the host it draws through.
    host.Shutdown();
  }
  if (saved.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", saved.c_str(), 1);
}
