// The editor's steps and popups at 16:9 and 4:3: every button with words shows its picture and
// stays on screen, popup cards are opaque, destructive answers stand apart; and Home's question
// keeps both answers visible and on top from every step.
#include <cstdlib>
#include <functional>

#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "menu_ui/theme/Theme.h"
#include "recording/SpawnableAsset.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

// Lays the editor out at the window size given by the test parameter and measures its buttons in
// screen pixels. One long test walks a story through its steps: at the stops CheckButtons applies
// the look rules to what is showing, and HomeAsksWithBothAnswers opens the return question,
// raycasts both answers and cancels, so that the walk goes on from the same step. The stops depend
// on one another: the object step needs a background accepted, and the scene menu, the close
// question and the reload need the scene that KeepAScene records.
struct Size {
  int w, h;
};

struct ScreenRect {
  float x0, y0, x1, y1;
};

class EditorButtonLook : public EditorFixture, public ::testing::WithParamInterface<Size> {
 protected:
  // The size is set in the constructor because SetUp hands width_ and height_ to Screen::SetSize
  // before it builds the scene; a change made in the test body would come too late for that.
  EditorButtonLook() {
    width_ = GetParam().w;
    height_ = GetParam().h;
    render_ = std::getenv("SS_WRITE_SCREENS") != nullptr;  // pictures only when asked for
  }
  void NewStory() {
    recorder->CreateNewStory();
    gs()->Initialise(LoadType::newGame);
    Frames(2);
  }
  void PlaceCharacter() {
    // Places the first catalogue character that has a template and stops there; with no match
    // nothing is placed. Initialise runs before AddAsset, so the handler receives an asset that
    // already has its id and catalogue entry.
    for (auto& a : assets->m_currentList->m_objects)
      if (a->m_type == assetType::character && a->Template()) {
        SceneObject* o = assets->SpawnAssetByID(a->m_id);
        o->transform().setPosition({0, 0, 10});
        auto* sa = o->GetComponent<SpawnableAsset>();
        sa->Initialise(a->m_id, assets->GetAssetByID(a->m_id), false);
        assets->AddAsset(sa);
        return;
      }
  }
  // One scene filmed and kept: the story actions.
  void KeepAScene() {
    NewStory();
    PlaceCharacter();
    gs()->ShowRecordPanel();
    Frames(12);
    Tap(s.recordStart);
    // Nobody presses stop here: the fixture's two-second m_maxSequenceTime ends the take, and 15
    // seconds (450 frames) leave room for countdown and replay. A failed ASSERT leaves this helper
    // but not the test that called it.
    ASSERT_TRUE(Until([&] { return phase() == currentPhase::confirm; }, 15));
    Frames(10);
    Tap(s.confirmContinue);
    Frames(40);
  }

  // Corner 0 is used as the low end and corner 2 as the high end of both axes. The layout is
  // brought up to date first, or the corners could be those of an earlier frame. CheckButtons
  // compares the result with the window size directly, so canvas world units have to be pixels.
  static ScreenRect RectOnScreen(SceneObject* o) {
    ui::Canvas::UpdateAll();
    Vec3 c[4];
    ui::RectOf(*o).SyncUp();
    ui::RectOf(*o).GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x, c[2].y};
  }
  // The first match by name wins. A match says nothing about whether the button is showing, so
  // callers assert activeInHierarchy themselves.
  static ui::Button* ButtonIn(SceneObject* root, const std::string& name) {
    for (auto* b : root->GetComponentsInChildren<ui::Button>(true))
      if (b->object().name() == name) return b;
    return nullptr;
  }
  // A line ends between two letters of one word: the word did not fit the label.
  static bool BreaksAWord(ui::Text& t) {
    const ui::TextLayout& l = t.layout();
    // Written as i + 1 < size because size is unsigned: size - 1 would wrap round for a text
    // without lines.
    for (size_t i = 0; i + 1 < l.lines.size(); ++i) {
      // end is the index of the first character after line i. "Delete" laid out as "Dele" and "te"
      // gives 0 + 4 = 4, and chars[3] and chars[4] are both letters, so the word is cut. "Add
      // scene" broken at its space has that space on one side of the break and passes.
      const int end = l.lines[i].first + l.lines[i].count;
      // An empty first line gives end 0, for which chars[end - 1] would be out of range; a line
      // that closes the text has no character after it to compare.
      if (end <= 0 || end >= static_cast<int>(l.chars.size())) continue;
      const auto space = [](char32_t c) { return c == U' ' || c == U'\n'; };
      if (!space(l.chars[end - 1].c) && !space(l.chars[end].c)) return true;
    }
    return false;
  }
  // A missing label, a label without a Text and an empty text all count as no words, which exempts
  // picture-only buttons from the icon checks.
  static bool HasWords(ui::Button* b) {
    auto* l = b->transform().Find("Label");
    auto* t = l ? l->object().GetComponent<ui::Text>() : nullptr;
    return t && !t->text.empty();
  }

  // The look rules for the buttons showing under `root`.
  void CheckButtons(SceneObject* root) {
    SCOPED_TRACE(root->name());
    std::vector<std::pair<ui::Button*, ScreenRect>> keeping, destructive;
    for (ui::Button* b : root->GetComponentsInChildren<ui::Button>()) {
      if (!b->object().activeInHierarchy()) continue;
      SCOPED_TRACE(b->object().name());
      const ScreenRect r = RectOnScreen(&b->object());
      // A list's entries scroll into view.
      if (!b->GetComponentInParent<ui::ScrollRect>()) {
        EXPECT_GE(r.x0, -0.5f);
        EXPECT_GE(r.y0, -0.5f);
        EXPECT_LE(r.x1, width_ + 0.5f);
        EXPECT_LE(r.y1, height_ + 0.5f);
      }
      auto* look = b->GetComponent<theme::ButtonLook>();
      if (auto* label = b->transform().Find("Label"))
        if (auto* t = label->object().GetComponent<ui::Text>())
          EXPECT_FALSE(BreaksAWord(*t)) << "\"" << t->text << "\" is cut inside a word";
      if (HasWords(b)) {
        ASSERT_TRUE(look) << "a button with words also shows a picture";
        auto* icon = b->transform().Find("Icon");
        ASSERT_TRUE(icon);
        auto* img = icon->object().GetComponent<ui::Image>();
        ASSERT_TRUE(img && img->sprite);
        // A sprite can be set and still carry the placeholder texture, so the null check above
        // does not prove that the real picture is there.
        EXPECT_FALSE(Textures::IsPlaceholder(img->sprite->texture.get())) << img->sprite->name;
      }
      // Null here means a button without words: one with words has already ended the function at
      // the ASSERT on look.
      if (!look) continue;
      if (look->role == theme::ButtonRole::kKeep) keeping.push_back({b, r});
      if (look->role == theme::ButtonRole::kDestructive) {
        destructive.push_back({b, r});
        EXPECT_TRUE(b->transform().Find("Edge")) << "the destructive look";
        // The words sit inside the ring, clear of its line.
        if (auto* label = b->transform().Find("Label"); label && b->transform().Find("Edge")) {
          const ScreenRect e = RectOnScreen(&b->transform().Find("Edge")->object());
          const ScreenRect l = RectOnScreen(&label->object());
          // The inset is in 1920 x 1080 units and shrinks with the tighter axis. At 800 x 600 the
          // scale is min(0.417, 0.556) = 0.417, and the factor 0.9 lets the measured distance fall
          // a tenth short of the scaled inset.
          const float clear = theme::kDestructiveEdgeInset * std::min(width_ / 1920.0f, height_ / 1080.0f) * 0.9f;
          EXPECT_GE(l.x0 - e.x0, clear);
          EXPECT_GE(l.y0 - e.y0, clear);
          EXPECT_GE(e.x1 - l.x1, clear);
          EXPECT_GE(e.y1 - l.y1, clear);
        }
      }
    }
    const float scale = std::min(width_ / 1920.0f, height_ / 1080.0f);
    for (auto& [d, dr] : destructive)
      for (auto& [k, kr] : keeping) {
        if (d->transform().parent() != k->transform().parent()) continue;  // answers of one question
        // On each axis the gap is the larger of two signed distances and is negative where the
        // ranges overlap. A destructive button at x 100 to 200 beside a keeping one at 230 to 330
        // gives max(230 - 200, 100 - 330) = 30. In a row gapY is negative, so the larger of both
        // gaps is the true separation.
        const float gapX = std::max(kr.x0 - dr.x1, dr.x0 - kr.x1), gapY = std::max(kr.y0 - dr.y1, dr.y0 - kr.y1);
        EXPECT_GE(std::max(gapX, gapY), theme::kDestructiveGap * scale * 0.9f)
            << d->object().name() << " beside " << k->object().name();
        EXPECT_NE(dr.x1 - dr.x0, kr.x1 - kr.x0) << "not the same size";
      }
    if (auto* card = root->transform().Find("Card"))
      EXPECT_EQ(card->object().GetComponent<ui::Image>()->color.a, 1.0f) << "a popup card is opaque";
  }

  // Home opens the question; both answers show fully and are what a click there hits.
  void HomeAsksWithBothAnswers(const char* state, bool byHome = true) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(s.top->m_homeButton->object().activeInHierarchy());
    // The direct call serves the stop where the add-scene popup is already open. Otherwise Home is
    // raycast before it is tapped, which also shows that nothing covers it.
    if (!byHome) {
      gs()->ShowReturnPopup(destination::home);
    } else {
      const auto hits = ui::RaycastAll(Centre(s.top->m_homeButton.get()));
      ASSERT_FALSE(hits.empty());
      EXPECT_EQ(hits.front().gameObject->GetComponentInParent<ui::Button>(), s.top->m_homeButton.get())
          << "Home is covered by " << hits.front().gameObject->name() << " under "
          << hits.front().gameObject->transform().parent()->object().name();
      Tap(s.top->m_homeButton.get());
    }
    Frames(30);
    UI_SwitchableScreen* ask = gs()->m_returnPopup.get();
    ASSERT_TRUE(open(ask));
    CheckButtons(&ask->object());
    for (const char* name : {"Confirm", "Cancel"}) {
      SCOPED_TRACE(name);
      ui::Button* b = ButtonIn(&ask->object(), name);
      ASSERT_TRUE(b);
      auto* t = &b->transform();
      ASSERT_TRUE(t->object().activeInHierarchy());
      // An active button can still be faded out by a group above it, so activeInHierarchy does not
      // prove that it can be seen.
      EXPECT_GE(ui::GroupStateOf(t->object()).alpha, 0.99f) << "faded out";
      const auto hits = ui::RaycastAll(Centre(&t->object()));
      ASSERT_FALSE(hits.empty());
      EXPECT_EQ(hits.front().gameObject->GetComponentInParent<ui::Button>(), t->object().GetComponent<ui::Button>())
          << "covered by " << hits.front().gameObject->name();
    }
    if (!byHome) Shot(std::string("home-question-") + state);
    Tap(ButtonIn(&ask->object(), "Cancel"));
    Frames(30);
    EXPECT_FALSE(open(ask));
  }
};

TEST_P(EditorButtonLook, StepsAndPopupsShowPicturesAndHomeAsksWithBothAnswers) {
  // Background step.
  NewStory();
  Frames(20);
  CheckButtons(s.root);
  HomeAsksWithBothAnswers("backgrounds");

  // Object step, with the filter menu open.
  SceneObject* holder = s.picker->m_holder.get();
  ASSERT_TRUE(holder && holder->transform().childCount() > 0);
  Tap(Centre(&holder->transform().GetChild(0)->object()));
  Frames(10);
  Tap(s.pickerAccept);
  Frames(45);
  ASSERT_EQ(phase(), currentPhase::objects);
  Tap(s.bottom->m_filterButton.get());
  Frames(30);
  ASSERT_TRUE(s.bottom->filterShown());
  CheckButtons(s.root);
  Shot("look-objects-filter");
  Tap(s.bottom->m_filterButton.get());
  Frames(30);
  HomeAsksWithBothAnswers("objects");

  // Record panel: a question of its own, Home waits behind it.
  gs()->ShowRecordPanel();
  Frames(30);
  CheckButtons(s.root);

  // A scene kept: the story actions, and its own popups.
  KeepAScene();
  CheckButtons(s.root);
  ASSERT_TRUE(open(s.top->m_addNewScenePopup.get()));
  HomeAsksWithBothAnswers("over-add-scene", false);
  // The window's close button during that question asks on top of it too.
  ASSERT_TRUE(open(s.top->m_addNewScenePopup.get()));
  Engine::Get().RequestClose();
  Frames(30);
  ASSERT_TRUE(open(gs()->quitPopup.get()));
  for (const char* name : {"Keep", "Quit"}) {
    SCOPED_TRACE(name);
    ui::Button* b = ButtonIn(&gs()->quitPopup->object(), name);
    ASSERT_TRUE(b && b->object().activeInHierarchy());
    const auto hits = ui::RaycastAll(Centre(b));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->GetComponentInParent<ui::Button>(), b)
        << "covered by " << hits.front().gameObject->name();
  }
  Tap(ButtonIn(&gs()->quitPopup->object(), "Keep"));
  Frames(30);
  Tap(s.addSceneDecline);
  Frames(30);
  CheckButtons(s.root);
  // The scene's own menu (play, edit, delete).
  ASSERT_FALSE(s.top->Buttons().empty());
  UI_SequenceSelectionButton* scene = s.top->Buttons().front();
  Tap(scene->btn.get());
  Frames(30);
  ASSERT_TRUE(scene->m_rollout && scene->m_rollout->object().activeInHierarchy());
  CheckButtons(s.root);
  Shot("look-scene-menu");
  Tap(scene->btn.get());
  Frames(30);
  HomeAsksWithBothAnswers("story-actions");

  // The story opened again for editing from My Stories.
  const std::string file = *recorder->currentStoryFilepath;
  recorder->BeginStoryLoad(file, false);
  Frames(10);
  gs()->Initialise(LoadType::loadGame);
  Frames(30);
  CheckButtons(s.root);
  if (open(s.top->m_addNewScenePopup.get())) Tap(s.addSceneDecline);
  Frames(30);
  HomeAsksWithBothAnswers("loaded");

  // The other questions.
  for (UI_SwitchableScreen* p :
       {gs()->m_areyousurePopup.get(), gs()->quitPopup.get(), gs()->m_confirmPopup.get(), s.finish->m_readyPopup.get(),
        s.finish->m_areYouSurePopup.get(), s.micPopup->GetComponent<UI_SwitchableScreen>()}) {
    ASSERT_TRUE(p);
    // These popups are switched on directly, without the step that normally asks them, so their
    // look is tested and not their behaviour. Each is switched off again before the next, so none
    // lies over another.
    p->object().SetActive(true);
    Frames(30);
    CheckButtons(&p->object());
    p->object().SetActive(false);
  }
}

INSTANTIATE_TEST_SUITE_P(WideAndSquare, EditorButtonLook, ::testing::Values(Size{1280, 720}, Size{800, 600}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
}  // namespace editortest
