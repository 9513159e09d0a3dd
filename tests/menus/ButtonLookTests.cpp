// Every menu button shows a picture, destructive ones look and stand apart, and every
// screen and popup stays on screen at 16:9 and 4:3; sharing shows only Movies videos.
#include <gtest/gtest.h>

#include <fstream>

#include "device/Sharing.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "menu_ui/UI_ShareScreen.h"
#include "menu_ui/UI_StorySelect.h"
#include "menu_ui/theme/Theme.h"
#include "tests/menus/MenuStage.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"

using namespace menutest;

namespace {
using engine::SceneObject;
namespace ui = engine::ui;

struct ScreenRect {
  float x0, y0, x1, y1;
};
// Corner 0 is taken as the low end and corner 2 as the high end, so widths and gaps computed as x1
// - x0 come out positive.
ScreenRect RectOnScreen(SceneObject* o) {
  engine::Vec3 c[4];
  ui::RectOf(*o).SyncUp();
  ui::RectOf(*o).GetWorldCorners(c);
  return {c[0].x, c[0].y, c[2].x, c[2].y};
}

// Walks depth first, parent before children, and stops at an inactive object, so buttons inside a
// hidden branch are not checked. It appends to out without clearing it.
void Collect(SceneObject* o, std::vector<ui::Button*>& out) {
  if (!o->activeSelf()) return;
  if (auto* b = o->GetComponent<ui::Button>()) out.push_back(b);
  for (const auto& child : o->children()) Collect(child.get(), out);
}

// Only a direct child named "Label" with non-empty text counts; a button without one skips the
// icon checks.
bool HasWords(ui::Button* b) {
  auto* l = b->transform().Find("Label");
  auto* t = l ? l->object().GetComponent<ui::Text>() : nullptr;
  return t && !t->text.empty();
}

struct Size {
  int w, h;
};
}  // namespace

class MenuButtonLook : public ::testing::TestWithParam<Size> {};

TEST_P(MenuButtonLook, ButtonsShowPicturesStayOnScreenAndKeepDestructionApart) {
  const Size size = GetParam();
  // Declared before the stage so that the folders are destroyed after it.
  TempDir data, movies;
  MenuStage m(data.path, movies.path, {}, false, size.w, size.h);
  MenuScreenSet& s = m.screens;
  SceneObject* panels[] = {s.home,
                           s.myStories,
                           s.naming,
                           s.share,
                           s.tooManyStories,
                           s.confirmSavePopup,
                           s.downloadFinishedPopup,
                           s.storageErrorPopup,
                           s.shareConfirmPopup,
                           s.shareHowTo,
                           &s.actions->object(),
                           s.deletePopup,
                           &s.download->object()};
  // Hides everything first so that each panel is measured alone; the loop below hides its panel
  // again before the next one is shown.
  for (SceneObject* p : panels) p->SetActive(false);
  for (SceneObject* p : panels) {
    SCOPED_TRACE(p->name());
    p->SetActive(true);
    m.Step(2);
    // Having a "Card" child is what marks a panel as a popup here; the panel's own image is then
    // the dimming layer.
    if (auto* card = p->transform().Find("Card")) {
      EXPECT_EQ(card->object().GetComponent<ui::Image>()->color.a, 1.0f) << "a popup card is opaque";
      EXPECT_GE(p->GetComponent<ui::Image>()->color.a, 0.5f) << "what is behind a popup is dimmed";
    }
    std::vector<ui::Button*> buttons;
    Collect(p, buttons);
    std::vector<std::pair<ui::Button*, ScreenRect>> keeping, destructive;
    for (ui::Button* b : buttons) {
      SCOPED_TRACE(b->object().name());
      const ScreenRect r = RectOnScreen(&b->object());
      // Half a pixel of slack on each side: at 800 wide, a right edge at 800.5 passes and one at
      // 801 fails.
      EXPECT_GE(r.x0, -0.5f);
      EXPECT_GE(r.y0, -0.5f);
      EXPECT_LE(r.x1, size.w + 0.5f);
      EXPECT_LE(r.y1, size.h + 0.5f);
      auto* look = b->GetComponent<theme::ButtonLook>();
      if (HasWords(b)) {
        // ASSERT rather than EXPECT, because the lines below dereference the pointer; a failure
        // ends the run for this screen size.
        ASSERT_TRUE(look) << "a button with words also shows a picture";
        auto* icon = b->transform().Find("Icon");
        ASSERT_TRUE(icon);
        auto* img = icon->object().GetComponent<ui::Image>();
        ASSERT_TRUE(img && img->sprite);
        EXPECT_EQ(img->sprite->name, theme::IconPath(look->icon));
        EXPECT_FALSE(engine::Textures::IsPlaceholder(img->sprite->texture.get())) << img->sprite->name;
      }
      // A wordless button may lack a look; it has no role and takes no part in the distance check.
      if (!look) continue;
      if (look->role == theme::ButtonRole::kKeep) keeping.push_back({b, r});
      if (look->role == theme::ButtonRole::kDestructive) {
        destructive.push_back({b, r});
        EXPECT_TRUE(b->transform().Find("Edge")) << "the destructive look";
        // The words sit inside the ring, clear of its line.
        if (auto* label = b->transform().Find("Label"); label && b->transform().Find("Edge")) {
          const ScreenRect e = RectOnScreen(&b->transform().Find("Edge")->object());
          const ScreenRect l = RectOnScreen(&label->object());
          // Design units are scaled by the tighter axis: 800x600 gives min(0.417, 0.556) = 0.417,
          // and 1280x720 gives 0.667 on both. The factor 0.9 tolerates a tenth less than the
          // nominal inset.
          const float clear = theme::kDestructiveEdgeInset * std::min(size.w / 1920.0f, size.h / 1080.0f) * 0.9f;
          EXPECT_GE(l.x0 - e.x0, clear);
          EXPECT_GE(l.y0 - e.y0, clear);
          EXPECT_GE(e.x1 - l.x1, clear);
          EXPECT_GE(e.y1 - l.y1, clear);
        }
      }
    }
    const float scale = std::min(size.w / 1920.0f, size.h / 1080.0f);
    for (auto& [d, dr] : destructive)
      for (auto& [k, kr] : keeping) {
        // On each axis the gap is positive when the boxes are apart and negative when they
        // overlap. With a destructive button at x 100 to 260 and a keeping one at 300 to 460, gapX
        // is max(40, -360) = 40. Taking the larger axis means that enough distance in one
        // direction is sufficient, so side by side and stacked layouts both pass.
        const float gapX = std::max(kr.x0 - dr.x1, dr.x0 - kr.x1), gapY = std::max(kr.y0 - dr.y1, dr.y0 - kr.y1);
        EXPECT_GE(std::max(gapX, gapY), theme::kDestructiveGap * scale * 0.9f)
            << d->object().name() << " beside " << k->object().name();
        // Only the widths are compared; equal heights are accepted.
        EXPECT_NE(dr.x1 - dr.x0, kr.x1 - kr.x0) << "not the same size";
      }
    p->SetActive(false);
  }
}

INSTANTIATE_TEST_SUITE_P(WideAndSquare, MenuButtonLook, ::testing::Values(Size{1280, 720}, Size{800, 600}),
                         [](const auto& info) {
                           // Names each run after its size, such as "MenuButtonLook" with the
                           // suffix "800x600", so a failure shows which shape broke.
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

TEST(ShareInFileManager, ShowsOnlyVideosInTheMoviesFolderByArgv) {
  TempDir movies, elsewhere;
  const fs::path before = engine::Paths::MoviesDir();
  engine::Paths::SetMoviesDir(movies.path);
  const fs::path video = movies.path / "my story 1.mp4";
  std::ofstream(video) << "x";
  std::ofstream(elsewhere.path / "other.mp4") << "x";
  std::vector<std::vector<std::string>> ran;
  bool succeeds = true;
  // Stands in for starting a process: it records each argument list and returns whatever succeeds
  // holds at that moment, since both variables are captured by reference.
  Sharing::SetLauncher([&](const std::vector<std::string>& argv) {
    ran.push_back(argv);
    return succeeds;
  });
  EXPECT_TRUE(Sharing::ShowInFileManager(video.string()));
  ASSERT_EQ(ran.size(), 1u);
  // The spaces in the file name must arrive as %20. The folder is canonicalised because a
  // temporary path may contain symbolic links.
  const std::string uri = "file://" + fs::weakly_canonical(movies.path).string() + "/my%20story%201.mp4";
  const auto& argv = ran[0];
  if (argv[0] == "xdg-open") {
    EXPECT_EQ(argv, (std::vector<std::string>{"xdg-open", fs::weakly_canonical(movies.path).string()}));
  } else {
    EXPECT_TRUE(argv[0] == "gdbus" || argv[0] == "dbus-send");
    EXPECT_NE(std::find(argv.begin(), argv.end(), "org.freedesktop.FileManager1.ShowItems"), argv.end());
    // Searched as a substring because the URI may be wrapped in other characters within its
    // argument.
    const bool hasUri =
        std::any_of(argv.begin(), argv.end(), [&](const std::string& a) { return a.find(uri) != std::string::npos; });
    EXPECT_TRUE(hasUri) << uri;
  }
  // Without a file manager service the folder opens instead.
  ran.clear();
  // Takes effect without setting the launcher again. Every launch now fails, so the call returns
  // false, and the last attempt must be the xdg-open fallback.
  succeeds = false;
  EXPECT_FALSE(Sharing::ShowInFileManager(video.string()));
  ASSERT_FALSE(ran.empty());
  EXPECT_EQ(ran.back()[0], "xdg-open");
  // Nothing outside the Movies folder, nor a climb out of it, nor a missing file, is shown.
  ran.clear();
  for (const fs::path& refused :
       {elsewhere.path / "other.mp4", movies.path / ".." / "x.mp4", movies.path / "missing.mp4", fs::path()})
    EXPECT_FALSE(Sharing::ShowInFileManager(refused.string())) << refused;
  // Refusal has to come before any launch, so the recorder must still be empty after all four
  // paths.
  EXPECT_TRUE(ran.empty());
  // The launcher refers to locals of this test, so it is dropped before they go out of scope.
  Sharing::SetLauncher({});
  engine::Paths::SetMoviesDir(before);
}
