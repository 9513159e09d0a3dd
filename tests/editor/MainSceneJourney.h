#pragma once
// The whole main scene driven through real input, at 30 frames a second: the helpers the
// journey tests share.
#include <string>

#include "app/MainScene.h"
#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/ui/Canvas.h"
#include "engine/video/VideoPlayer.h"
#include "menu_ui/SceneLoaders.h"
#include "menu_ui/UI_ScreenHandler.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {

class MainSceneJourney : public SandboxTest {
 protected:
  // The main scene at `w` x `h`, past the first start's intro video.
  void LoadMainScene(int w = 1280, int h = 720) {
    Screen::SetSize(w, h);
    app::RegisterMainScene();
    Engine::Get().LoadSceneNow(SkipScene::kMainScene);
    Frames(5);
    // The intro video plays over the menus on a first start; it ends by itself.
    ASSERT_TRUE(Until([] { return video::VideoPlayer::RunningCount() == 0; }, 300));
    Frames(2);
    gs = Engine::Get().FindObjectOfType<UI_GameScreenHandler>(true);
    ASSERT_NE(gs, nullptr);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(1.0 / 30);
  }
  template <class F>
  static bool Until(F done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) Frames(1);
    return done();
  }
  static Vec2 Centre(SceneObject* o) {
    ui::Canvas::UpdateAll();
    auto* rt = o->GetComponent<ui::RectTransform>();
    Affine2D a;
    if (!rt || !rt->PixelAffine(a)) return {-1, -1};
    const Vec2 p = a.Apply(rt->rect().center());
    return {p.x, static_cast<float>(Screen::height()) - p.y};
  }
  // A mouse click, then time for what it opens to animate in.
  void Click(SceneObject* o, int settle = 20) {
    ASSERT_NE(o, nullptr);
    touch.Click(Centre(o));
    Frames(settle);
  }
  void Click(Component* c, int settle = 20) { Click(&c->object(), settle); }
  void Key(const std::string& name, int settle = 15) {
    sstest::QueueKey(InputFrame::Kind::KeyDown, name);
    Frames(1);
    sstest::QueueKey(InputFrame::Kind::KeyUp, name);
    Frames(settle);
  }
  static SceneObject* Screen(const std::string& name) {
    for (auto& s : UI_ScreenHandler::instance()->m_Screens)
      if (s && s->name() == name) return s.get();
    return nullptr;
  }
  static SceneObject* Shown() { return UI_ScreenHandler::instance()->currentScreen(); }
  static ui::Button* ButtonIn(SceneObject* root, const std::string& name) {
    for (auto* b : root->GetComponentsInChildren<ui::Button>(true))
      if (b->object().name() == name) return b;
    return nullptr;
  }
  // Any object of the scene by name, shown or not.
  static SceneObject* Named(const std::string& name) {
    for (auto* t : Engine::Get().FindObjectsOfType<ui::RectTransform>(true))
      if (t->object().name() == name) return &t->object();
    return nullptr;
  }
  static bool Showing(SceneObject* o) { return o && o->activeInHierarchy(); }
  static bool Showing(Component* c) { return c && Showing(&c->object()); }

  UI_GameScreenHandler* gs = nullptr;
  sstest::Touch touch{[] { Frames(1); }};
};

}  // namespace editortest
