/*
 * Drives the widgets with scripted touches, mouse moves and keys, then checks the events,
 * selection and state that result. Input goes through the fixture's touch helpers or QueueKey, and
 * the engine steps a frame so that the event system can deliver it. Most tests step a frame after
 * building their objects and before they read corners or press, because layout sets positions
 * during a frame. Small logging components and callbacks count what arrives, and their counts add
 * up over the whole test. Touch positions are screen pixels while widget sizes are canvas units,
 * so 1 pixel is 1.5 units.
 */
#include <cmath>

#include "UiTest.h"
#include "engine/core/Time.h"

using namespace uitest;

namespace {
// Records what a pointer does to its object; takes no drags, so drags go to its parents.
class PointerLog : public Component,
                   public IPointerDownHandler,
                   public IPointerExitHandler,
                   public IPointerEnterHandler {
 public:
  int downs = 0, exits = 0, enters = 0;
  Vec2 exitPosition;
  // A speed cannot be negative, so -1 means that no exit was recorded with a scroll view set.
  float velocityAtExit = -1;
  ScrollRect* scroll = nullptr;
  void OnPointerDown(PointerEventData&) override { ++downs; }
  void OnPointerEnter(PointerEventData&) override { ++enters; }
  void OnPointerExit(PointerEventData& e) override {
    ++exits;
    exitPosition = e.position;
    // Sampled inside the handler because the speed at the moment of leaving is what matters; later
    // moves or frames would change it.
    if (scroll) velocityAtExit = scroll->velocity().magnitude();
  }
};

// One class serves both ends of a drag: on the source it counts begin, drag and end, on the target
// it counts drops. Having all the handlers on both lets a test show that the target gets no drag
// events of its own.
class DropLog : public Component,
                public IDropHandler,
                public IBeginDragHandler,
                public IDragHandler,
                public IEndDragHandler {
 public:
  int begins = 0, drags = 0, ends = 0, drops = 0;
  Vec2 lastDelta, pressPosition;
  // Starts at a value no test uses as a finger, so that finger 0 can be told from a drag that
  // never began.
  int pointerId = 99;
  void OnBeginDrag(PointerEventData& e) override {
    ++begins;
    pressPosition = e.pressPosition;
    pointerId = e.pointerId;
  }
  void OnDrag(PointerEventData& e) override {
    ++drags;
    lastDelta = e.delta;
  }
  void OnEndDrag(PointerEventData&) override { ++ends; }
  void OnDrop(PointerEventData&) override { ++drops; }
};

// Plain pointers to objects that live in the scene; the struct owns none of them.
struct Bar {
  ScrollRect* scroll;
  std::vector<Button*> buttons;
};
// A horizontal bar of `n` 200-wide buttons in a 900-wide view, like the asset bar.
Bar MakeBar(SceneObject* canvas, int n) {
  Bar b;
  b.scroll = Build::ScrollView(canvas, "Bar", {0, -300}, {900, 220}, true, false);
  auto* h = b.scroll->content->object().AddComponent<HorizontalLayoutGroup>();
  h->spacing = 10;
  // The group only places the buttons and leaves them 200 wide. Twelve need 12 * 200 + 11 * 10 =
  // 2510 units, far more than the 900 view, so the bar can scroll; three need only 620. Positions
  // are not final until a frame has run.
  h->childControlWidth = h->childForceExpandWidth = false;
  for (int i = 0; i < n; ++i)
    b.buttons.push_back(Build::Button(&b.scroll->content->object(), "B" + std::to_string(i), "x", {0, 0}, {200, 200}));
  return b;
}
}  // namespace

TEST_F(UiTest, TapClicksButDragPastThresholdDoesNot) {
  // Inside a scroll view, as the app's buttons are: a drag past the threshold belongs to it.
  Bar bar = MakeBar(canvas, 3);
  Button* b = bar.buttons[0];
  int clicks = 0;
  b->onClick.Add([&] { ++clicks; });
  Frame();
  Vec3 wc[4];
  b->object().GetComponent<RectTransform>()->GetWorldCorners(wc);
  Vec2 c{(wc[0].x + wc[2].x) / 2, (wc[0].y + wc[2].y) / 2};
  Down(c);
  Up(c);
  EXPECT_EQ(clicks, 1);
  // Within the 10 px threshold a wobble is still a click.
  Drag(c, c + Vec2{6, 4}, 3);
  // The offset (6, 4) is about 7.2 px long, under the threshold.
  EXPECT_EQ(clicks, 2);
  // Past it: a drag, no click, even though the finger ends on the button.
  Drag(c, c + Vec2{30, 0}, 3);
  EXPECT_EQ(clicks, 2);
  // The drag may have moved the content and left it coasting. Both are undone so that c is the
  // button's centre again for the presses below.
  bar.scroll->StopMovement();
  bar.scroll->setHorizontalNormalizedPosition(0);
  Frame();
  // Released off the button: no click either.
  Drag(c, c + Vec2{0, 300}, 1);
  // The button is 200 units high, about 133 px, so 300 px up is well outside it.
  EXPECT_EQ(clicks, 2);
  // Not interactable: the press does nothing; off and on again clicks again.
  b->setInteractable(false);
  Down(c);
  Up(c);
  EXPECT_EQ(clicks, 2);
  b->setInteractable(true);
  Down(c);
  Up(c);
  EXPECT_EQ(clicks, 3);
}

TEST_F(UiTest, ColourTintFollowsPointerAndSpriteSwapRestoresTheSprite) {
  auto* b = Build::Button(canvas, "B", "Go", {0, 0}, {300, 120});
  auto* img = b->object().GetComponent<ui::Image>();
  Frame();
  Vec2 c = Px({0, 0});
  Down(c);
  EXPECT_EQ(img->tint, b->colors.pressedColor);
  Up(c);
  // Only the pressed colour is ruled out here, because a released button stays selected and need
  // not return to its normal colour.
  EXPECT_NE(img->tint, b->colors.pressedColor);
  b->setInteractable(false);
  // No frame is stepped in between: setInteractable has to update the tint at once.
  EXPECT_EQ(img->tint, b->colors.disabledColor);

  auto* s = Build::Button(canvas, "S", "Swap", {0, 300}, {300, 120});
  s->transition = Selectable::Transition::SpriteSwap;
  auto pressed = UiSprites::Frame();
  s->spriteState.pressedSprite = pressed;
  auto* si = s->object().GetComponent<ui::Image>();
  auto normal = si->sprite;
  Frame();
  Down(Px({0, 300}));
  EXPECT_EQ(si->sprite, pressed);
  Up(Px({0, 300}));
  EXPECT_EQ(si->sprite, normal);
}

TEST_F(UiTest, ScrollInertiaSlowsDownAndStops) {
  Bar bar = MakeBar(canvas, 12);
  Frame();
  float x0 = bar.scroll->content->anchoredPosition.x;
  // A quick fling to the left across a button.
  Vec2 a = Px({300, -300});
  // 240 px in 4 frames is 60 px a frame, or 3600 px a second at 60 steps a second, so the 200
  // asked for below is a loose lower bound.
  Drag(a, a - Vec2{240, 0}, 4);
  float v0 = bar.scroll->velocity().magnitude();
  EXPECT_GT(v0, 200.0f);
  EXPECT_LT(bar.scroll->velocity().x, 0.0f);
  float xAfterRelease = bar.scroll->content->anchoredPosition.x;
  EXPECT_LT(xAfterRelease, x0);
  float prev = v0;
  int frames = 0;
  // The loop waits for a speed of exactly 0. A decay that only became very small would run into
  // the cap of 600 frames, which is 10 seconds of engine time.
  while (bar.scroll->velocity().magnitude() > 0 && frames < 600) {
    Frame();
    float v = bar.scroll->velocity().magnitude();
    EXPECT_LE(v, prev + 1e-3f);
    prev = v;
    ++frames;
  }
  EXPECT_LT(frames, 600) << "inertia never stopped";
  EXPECT_LT(bar.scroll->content->anchoredPosition.x, xAfterRelease);  // it coasted
  float rest = bar.scroll->content->anchoredPosition.x;
  Frame(10);
  // Compared exactly: once the speed is 0, the content may not creep at all.
  EXPECT_EQ(bar.scroll->content->anchoredPosition.x, rest);
  float n = bar.scroll->horizontalNormalizedPosition();
  EXPECT_GT(n, 0.0f);
  EXPECT_LE(n, 1.0f);
}

TEST_F(UiTest, ElasticPullsBackPastTheEndAndNormalizedPositionRoundTrips) {
  Bar bar = MakeBar(canvas, 12);
  Frame();
  EXPECT_NEAR(bar.scroll->horizontalNormalizedPosition(), 0.0f, 1e-3f);
  // Pulling right past the start stretches less than the finger moved, then springs back.
  Vec2 a = Px({-200, -300});
  Down(a);
  for (int i = 1; i <= 5; ++i) Move(a + Vec2{40.0f * i, 0});
  float stretched = bar.scroll->content->anchoredPosition.x;
  EXPECT_GT(stretched, 0.0f);
  // The finger moved 200 px, which is 300 canvas units. Content that followed it one to one would
  // reach 300, so staying below shows the resistance.
  EXPECT_LT(stretched, 200 * 1.5f);
  Up(a + Vec2{200, 0});
  // Two seconds of engine time for the spring to bring the content back to within one unit of its
  // start.
  Frame(120);
  EXPECT_NEAR(bar.scroll->content->anchoredPosition.x, 0.0f, 1.0f);

  bar.scroll->setHorizontalNormalizedPosition(1.0f);
  EXPECT_NEAR(bar.scroll->horizontalNormalizedPosition(), 1.0f, 1e-3f);
  bar.scroll->setHorizontalNormalizedPosition(0.3f);
  EXPECT_NEAR(bar.scroll->horizontalNormalizedPosition(), 0.3f, 1e-3f);
  // A position set from code has to hold: neither left-over speed nor the spring may shift it over
  // the next frames.
  Frame(30);
  EXPECT_NEAR(bar.scroll->horizontalNormalizedPosition(), 0.3f, 1e-3f);
}

TEST_F(UiTest, DragThatAButtonDoesNotTakeGoesToItsScrollView) {
  Bar bar = MakeBar(canvas, 12);
  auto* log = bar.buttons[1]->object().AddComponent<PointerLog>();
  log->scroll = bar.scroll;
  int clicks = 0;
  bar.buttons[1]->onClick.Add([&] { ++clicks; });
  Frame();
  Vec3 wc[4];
  bar.buttons[1]->object().GetComponent<RectTransform>()->GetWorldCorners(wc);
  Vec2 centre{(wc[0].x + wc[2].x) / 2, (wc[0].y + wc[2].y) / 2};
  float x0 = bar.scroll->content->anchoredPosition.x;

  // Sideways: the bar scrolls, the button gets its press but no click.
  Drag(centre, centre - Vec2{120, 0}, 6);
  EXPECT_EQ(log->downs, 1);
  EXPECT_EQ(clicks, 0);
  // 120 px is 180 canvas units. Asking for only 100 leaves room for movement used up before the
  // drag begins.
  EXPECT_LT(bar.scroll->content->anchoredPosition.x, x0 - 100);
  // Lets the inertia run out first, otherwise the bar could coast away from the position set next
  // and spoil the speed check below.
  Frame(200);
  bar.scroll->setHorizontalNormalizedPosition(0);
  Frame();

  // Upwards out of the bar: the button hears the pointer leave through its top edge while
  // the bar is (nearly) still, which is when the asset bar starts dragging a new asset.
  bar.buttons[1]->object().GetComponent<RectTransform>()->GetWorldCorners(wc);
  centre = {(wc[0].x + wc[2].x) / 2, (wc[0].y + wc[2].y) / 2};
  // The sideways drag may already have caused an exit, so only the increase is checked.
  int exitsBefore = log->exits;
  Down(centre);
  // The button's top edge is about 67 px above its centre, so the third step, at 75 px, is the
  // first outside. The later moves must not report the exit again.
  for (int i = 1; i <= 8; ++i) Move(centre + Vec2{0, 25.0f * i});
  EXPECT_EQ(log->exits, exitsBefore + 1);
  EXPECT_GT(log->exitPosition.y, wc[1].y);
  // The bar scrolls only sideways, so a vertical drag should give it next to no speed.
  EXPECT_LT(log->velocityAtExit, 20.0f);
  Up(centre + Vec2{0, 200});
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, DragEventsCarryPositionsAndDropLandsOnTheTargetUnderThePointer) {
  auto* src = Build::Image(canvas, "Src", nullptr, Color::white(), {-300, 0}, {200, 200});
  auto* drag = src->object().AddComponent<DropLog>();
  auto* dst = Build::Image(canvas, "Dst", nullptr, Color::white(), {300, 0}, {200, 200});
  auto* drop = dst->object().AddComponent<DropLog>();
  Frame();
  Vec2 a = Px({-300, 0}), b = Px({300, 0});
  Drag(a, b, 10);
  EXPECT_EQ(drag->begins, 1);
  // Ten moves are sent, but the first may go to beginning the drag, so nine are enough.
  EXPECT_GE(drag->drags, 9);
  EXPECT_EQ(drag->ends, 1);
  // This is where the finger went down, not where the drag was recognised.
  EXPECT_EQ(drag->pressPosition, a);
  EXPECT_EQ(drag->pointerId, 0);
  // The drag covers 400 px in 10 equal moves, so the last delta is 40 px.
  EXPECT_NEAR(drag->lastDelta.x, (b.x - a.x) / 10, 1e-3f);
  EXPECT_EQ(drop->drops, 1);
  EXPECT_EQ(drop->begins, 0);
}

TEST_F(UiTest, PointerOverUiForTouchAndMouse) {
  auto* b = Build::Button(canvas, "B", "Go", {0, 0}, {300, 120});
  auto* plain = Build::Image(canvas, "Plain", nullptr, Color::white(), {500, 0}, {200, 200});
  (void)plain;
  Frame();
  // Ids from 0 are fingers and -1 is the mouse; each is tracked separately, as the checks below
  // show.
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
  EXPECT_FALSE(events->IsPointerOverGameObject(-1));

  Down(Px({0, 0}));
  EXPECT_TRUE(events->IsPointerOverGameObject(0));
  EXPECT_FALSE(events->IsPointerOverGameObject(-1));
  Up(Px({0, 0}));
  // The finger is gone, but the pressed button is now selected: still "over UI".
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
  EXPECT_EQ(events->currentSelectedGameObject(), &b->object());
  EXPECT_TRUE(events->IsPointerOverUI());
  // Pressing the stage (no UI) clears the selection in the same frame.
  Down(Px({-700, 300}));
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  EXPECT_FALSE(events->IsPointerOverUI());
  Up(Px({-700, 300}));
  // A plain image is UI too (and selects nothing).
  Down(Px({500, 0}));
  EXPECT_TRUE(events->IsPointerOverGameObject(0));
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  Up(Px({500, 0}));

  // The mouse hovers without pressing.
  Touch(InputFrame::Kind::MouseMove, Px({500, 0}));
  EXPECT_TRUE(events->IsPointerOverGameObject(-1));
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
  Touch(InputFrame::Kind::MouseMove, Px({-700, 300}));
  EXPECT_FALSE(events->IsPointerOverGameObject(-1));
  Touch(InputFrame::Kind::MouseDown, Px({0, 0}));
  EXPECT_TRUE(events->IsPointerOverGameObject(-1));
  Touch(InputFrame::Kind::MouseUp, Px({0, 0}));
  EXPECT_EQ(events->currentSelectedGameObject(), &b->object());
}

TEST_F(UiTest, TopmostTargetWinsAndGraphicsWithoutRaycastTargetAreSkipped) {
  auto* back = Build::Image(canvas, "Back", nullptr, Color::white(), {0, 0}, {400, 400});
  auto* front = Build::Image(canvas, "Front", nullptr, Color::white(), {0, 0}, {200, 200});
  Frame();
  auto hits = events->RaycastAll(Px({0, 0}));
  ASSERT_EQ(hits.size(), 2u);
  // Hits are listed front to back, and the later sibling is drawn on top.
  EXPECT_EQ(hits[0].gameObject, &front->object());
  EXPECT_EQ(hits[1].gameObject, &back->object());
  // The next raycast has to respect the flag without a frame in between.
  front->raycastTarget = false;
  hits = events->RaycastAll(Px({0, 0}));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].gameObject, &back->object());
  // A second canvas with a higher sorting order is above.
  SceneObject* top = Build::Canvas("Top", RenderMode::ScreenSpaceOverlay, nullptr, 5);
  auto* popup = Build::Image(top, "Popup", nullptr, Color::white(), {0, 0}, {100, 100});
  Frame();
  hits = events->RaycastAll(Px({0, 0}));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].gameObject, &popup->object());
}

TEST_F(UiTest, CanvasGroupsBlockAndNest) {
  auto* behind = Build::Button(canvas, "Behind", "B", {0, 0}, {400, 200});
  // The group's button has the same rect as the one behind it and lies on top. A tap in the middle
  // therefore shows which of the two receives the pointer.
  SceneObject* groupObj = Build::Node(canvas, "Group", {0, 0}, {400, 200});
  auto* group = groupObj->AddComponent<CanvasGroup>();
  auto* front = Build::Button(groupObj, "Front", "F", {0, 0}, {400, 200});
  int behindClicks = 0, frontClicks = 0;
  behind->onClick.Add([&] { ++behindClicks; });
  front->onClick.Add([&] { ++frontClicks; });
  Frame();
  Vec2 c = Px({0, 0});
  auto tap = [&] {
    Down(c);
    Up(c);
  };
  tap();
  EXPECT_EQ(frontClicks, 1);
  // Not interactable: the front button still catches the pointer but does not click.
  group->interactable = false;
  tap();
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(behindClicks, 0);
  EXPECT_FALSE(front->IsInteractable());
  // Not blocking: the pointer passes through to the button behind.
  group->blocksRaycasts = false;
  tap();
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(behindClicks, 1);

  // Alphas multiply down the tree unless a group ignores its parents.
  group->alpha = 0.5f;
  SceneObject* inner = Build::Node(groupObj, "Inner");
  auto* ig = inner->AddComponent<CanvasGroup>();
  ig->alpha = 0.5f;
  // 0.5 from the outer group times 0.5 from the inner one. blocksRaycasts is inherited in the same
  // way, so the outer group's false wins although the inner group never set it.
  EXPECT_FLOAT_EQ(GroupStateOf(*inner).alpha, 0.25f);
  EXPECT_FALSE(GroupStateOf(*inner).blocksRaycasts);
  ig->ignoreParentGroups = true;
  // With its parents ignored, only the inner group's own values count: alpha 0.5 and the default
  // of blocking.
  EXPECT_FLOAT_EQ(GroupStateOf(*inner).alpha, 0.5f);
  EXPECT_TRUE(GroupStateOf(*inner).blocksRaycasts);
}

TEST_F(UiTest, InputFieldTypingRespectsTheCharacterLimit) {
  auto* f = Build::InputField(canvas, "Name", "Your name", {0, 0}, {600, 100});
  f->characterLimit = 8;
  std::vector<std::string> changes, ends;
  f->onValueChanged.Add([&](const std::string& s) { changes.push_back(s); });
  f->onEndEdit.Add([&](const std::string& s) { ends.push_back(s); });
  std::vector<bool> keyboard;
  // This event is static and outlives the test, while the callback refers to a local vector. It
  // has to be removed before the test ends, or a later field would call into a vector that is
  // gone.
  auto kb = InputField::keyboardVisibilityChanged().Add([&](bool on) { keyboard.push_back(on); });
  auto* placeholder = f->placeholder.get();
  Frame();
  EXPECT_TRUE(placeholder->enabled());
  Down(Px({0, 0}));
  Up(Px({0, 0}));
  ASSERT_TRUE(f->isFocused());
  EXPECT_EQ(keyboard, std::vector<bool>{true});

  auto type = [&](InputFrame::Kind k, const std::string& s) {
    sstest::QueueKey(k, s);
    Frame();
  };
  type(InputFrame::Kind::Text, "Hello world");
  // The limit cuts the 11 typed characters to the first 8 rather than refusing them all.
  EXPECT_EQ(f->text(), "Hello wo");
  EXPECT_FALSE(placeholder->enabled());
  EXPECT_EQ(f->textComponent->text, "Hello wo");
  // Full: more typing changes nothing.
  size_t n = changes.size();
  type(InputFrame::Kind::Text, "!");
  EXPECT_EQ(f->text(), "Hello wo");
  EXPECT_EQ(changes.size(), n);
  type(InputFrame::Kind::KeyDown, "Backspace");
  EXPECT_EQ(f->text(), "Hello w");
  // Characters outside the BMP count twice, as UTF-16 does.
  type(InputFrame::Kind::Text, "\xF0\x9F\x98\x80");
  EXPECT_EQ(f->text(), "Hello w");
  type(InputFrame::Kind::KeyDown, "Home");
  // 7 + 1 = 8 still fits, and it goes in at the caret, which Home moved to the front.
  type(InputFrame::Kind::Text, ">");
  EXPECT_EQ(f->text(), ">Hello w");
  EXPECT_EQ(f->caretPosition(), 1);
  // An IME composition shows in the text but is not part of the value until committed.
  type(InputFrame::Kind::Composition, "ka");
  EXPECT_EQ(f->text(), ">Hello w");
  // The composition appears at the caret, after ">", and is not cut by the limit: the display has
  // 10 characters while the value keeps 8.
  EXPECT_EQ(f->textComponent->text, ">kaHello w");
  type(InputFrame::Kind::Composition, "");
  EXPECT_EQ(f->textComponent->text, ">Hello w");
  type(InputFrame::Kind::KeyDown, "Return");
  EXPECT_FALSE(f->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{">Hello w"});
  EXPECT_EQ(keyboard, (std::vector<bool>{true, false}));
  EXPECT_EQ(changes.back(), ">Hello w");
  // Setting the text from code also honours the limit.
  f->setText("A very long story name");
  EXPECT_EQ(f->text(), "A very l");
  InputField::keyboardVisibilityChanged().Remove(kb);
}

TEST_F(UiTest, RichTextLinkClickReportsItsId) {
  auto* t = Build::Text(canvas, "Terms", "Read the <link=terms>terms</link> and the <link=privacy>privacy page</link>.",
                        40, Color::white(), {0, 0}, {1400, 100}, TextAnchor::MiddleLeft);
  t->raycastTarget = true;
  t->object().AddComponent<TextLinkClicks>();
  std::vector<std::string> clicked;
  t->onLinkClicked.Add([&](const std::string& id) { clicked.push_back(id); });
  Frame();
  const TextLayout& L = t->layout();
  ASSERT_EQ(L.links, (std::vector<std::string>{"terms", "privacy"}));
  // Finds the first character of the link and returns a screen point on it: half its advance
  // across and half the line's ascent up from the baseline. Layout y counts down from the top of
  // the rect, so it is taken from yMax. The canvas is an overlay, so world x and y are already
  // pixels.
  auto screenOfChar = [&](int link) {
    for (size_t i = 0; i < L.chars.size(); ++i)
      if (L.chars[i].link == link) {
        Rect r = t->rectTransform().rect();
        const TextLine& ln = L.lines[L.laid[i].line];
        Vec2 local{r.x + ln.x + L.laid[i].x + L.laid[i].advance / 2, r.yMax() - ln.top - ln.ascent / 2};
        Vec3 w = t->transform().TransformPoint({local.x, local.y, 0});
        return Vec2{w.x, w.y};
      }
    return Vec2{};
  };
  // The second link is pressed first, so the ids can only match if each press is looked up by
  // position.
  Vec2 p = screenOfChar(1);
  Down(p);
  Up(p);
  Vec2 q = screenOfChar(0);
  Down(q);
  Up(q);
  // Plain text: no link.
  Vec2 plain = Px({-690, 0});
  Down(plain);
  Up(plain);
  EXPECT_EQ(clicked, (std::vector<std::string>{"privacy", "terms"}));
}

TEST_F(UiTest, ToggleAndScrollbarReportValueChanges) {
  auto* t = Build::Toggle(canvas, "T", "Sound", {0, 200}, false);
  std::vector<bool> seen;
  t->onValueChanged.Add([&](bool v) { seen.push_back(v); });
  auto* sb = Build::Scrollbar(canvas, "S", {0, -200}, {600, 40});
  sb->size = 0.25f;
  std::vector<float> values;
  sb->onValueChanged.Add([&](float v) { values.push_back(v); });
  Frame();
  Down(Px({-130, 200}));
  Up(Px({-130, 200}));
  // A single change: the initial state given to the builder was not reported as one.
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_TRUE(t->graphic->enabled());
  // Dragging the handle from the left end to the right end walks the value to 1.
  Vec3 wc[4];
  sb->handleRect->GetWorldCorners(wc);
  Vec2 h{(wc[0].x + wc[2].x) / 2, (wc[0].y + wc[2].y) / 2};
  // 600 px is 900 canvas units, more than the whole 600 wide bar, so the value has to be clamped
  // at 1.
  Drag(h, h + Vec2{600, 0}, 5);
  ASSERT_FALSE(values.empty());
  EXPECT_FLOAT_EQ(values.back(), 1.0f);
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);
  EXPECT_FLOAT_EQ(sb->handleRect->anchorMax.x, 1.0f);
}

namespace {
class RejectAll : public Component, public RaycastFilter {
 public:
  // Rejects by default. A test can switch it to accept, so that one object shows both outcomes.
  bool accept = false;
  bool IsRaycastLocationValid(Vec2, const Camera*) const override { return accept; }
};
}  // namespace

TEST_F(UiTest, FingerFromTheStageEntersUiWhileHeldAndFiltersLetHitsThrough) {
  auto* bin = Build::Image(canvas, "Bin", nullptr, Color::white(), {400, 0}, {200, 200});
  auto* log = bin->object().AddComponent<PointerLog>();
  Frame();
  Vec2 stage = Px({-400, 0});
  Down(stage);
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
  // Each step is about 133 px and the bin reaches about 67 px to either side of its centre, so
  // only the last step lands on it. That gives one enter, and no press because the finger went
  // down elsewhere.
  for (int i = 1; i <= 4; ++i) Move(stage + (Px({400, 0}) - stage) * (i / 4.0f));
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(log->downs, 0);
  EXPECT_TRUE(events->IsPointerOverGameObject(0));
  Up(Px({400, 0}));
  // Lifting the finger also counts as leaving, so enter and exit stay paired.
  EXPECT_EQ(log->exits, 1);

  // A filter on a parent turns its subtree transparent to the pointer.
  SceneObject* holder = Build::Node(canvas, "Holder", {0, 0}, {1920, 1080});
  auto* filter = holder->AddComponent<RejectAll>();
  auto* cover = Build::Image(holder, "Cover", nullptr, Color::white(), {400, 0}, {300, 300});
  Frame();
  auto hits = events->RaycastAll(Px({400, 0}));
  ASSERT_FALSE(hits.empty());
  // The cover lies on top of the bin, but the filter on its parent rejects the point, so the bin
  // below becomes the first hit.
  EXPECT_EQ(hits[0].gameObject, &bin->object());
  filter->accept = true;
  hits = events->RaycastAll(Px({400, 0}));
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].gameObject, &cover->object());
}

TEST_F(UiTest, WorldSpaceCanvasIsHitThroughTheMainCamera) {
  SceneObject* camObj = Engine::Get().CreateObject("Cam");
  // No camera is passed to the world canvas below, so the tag is what marks this one as the main
  // camera.
  camObj->setTag("MainCamera");
  camObj->transform().setPosition({0, 0, -10});
  camObj->AddComponent<Camera>()->orthographicSize = 5;
  SceneObject* world = Build::Canvas("World", RenderMode::WorldSpace);
  RectOf(*world).sizeDelta = {200, 100};
  world->transform().setPosition({2, 1, 5});
  world->transform().setLocalScale({0.01f, 0.01f, 0.01f});
  auto* tip = Build::Image(world, "Tip", nullptr, Color::white(), {0, 0}, {200, 100});
  Frame();
  Vec3 wc[4];
  tip->rectTransform().GetWorldCorners(wc);
  // 200 x 100 units at scale 0.01 make 2 x 1 world units around (2, 1), so x runs from 1 to 3 and
  // y from 0.5 to 1.5.
  EXPECT_NEAR(wc[0].x, 1.0f, 1e-4f);
  EXPECT_NEAR(wc[2].y, 1.5f, 1e-4f);
  // World (2, 1) is 72 px per unit from the centre of a 1280 x 720 view of half-height 5.
  auto hits = events->RaycastAll({640 + 2 * 72, 360 + 72});
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].gameObject, &tip->object());
  // The screen centre is world (0, 0), which is outside the image.
  EXPECT_TRUE(events->RaycastAll({640, 360}).empty());
}

TEST_F(UiTest, AnimatableUiProperties) {
  // The property names have to be registered before SetFloat can find them.
  RegisterUiAnimProperties();
  SceneObject* o = Build::Node(canvas, "Panel");
  o->AddComponent<CanvasGroup>();
  auto* img = o->AddComponent<ui::Image>();
  EXPECT_TRUE(AnimProperties::SetFloat(*o, "CanvasGroup.alpha", 0.25f));
  EXPECT_FLOAT_EQ(o->GetComponent<CanvasGroup>()->alpha, 0.25f);
  EXPECT_TRUE(AnimProperties::SetFloat(*o, "RectTransform.anchoredPosition.x", 40));
  EXPECT_FLOAT_EQ(o->GetComponent<RectTransform>()->anchoredPosition.x, 40);
  EXPECT_TRUE(AnimProperties::SetFloat(*o, "RectTransform.sizeDelta.y", 70));
  EXPECT_FLOAT_EQ(o->GetComponent<RectTransform>()->sizeDelta.y, 70);
  EXPECT_TRUE(AnimProperties::SetFloat(*o, "Image.color.a", 0.5f));
  EXPECT_FLOAT_EQ(img->color.a, 0.5f);
  SceneObject* bare = Build::Node(canvas, "Bare");
  // The name is registered, but this object has no Image, so the call reports failure.
  EXPECT_FALSE(AnimProperties::SetFloat(*bare, "Image.color.a", 0.5f));
}

TEST_F(UiTest, AnimationTransitionSetsTheLooksTrigger) {
  auto ctrl = std::make_shared<AnimatorController>("button");
  // The controller has triggers but no transitions, so nothing uses up a trigger and the test can
  // read which one is set.
  ctrl->AddTrigger("Normal").AddTrigger("Highlighted").AddTrigger("Pressed").AddTrigger("Disabled");
  auto* b = Build::Button(canvas, "B", "Go", {0, 0}, {300, 120});
  auto* anim = b->object().AddComponent<Animator>(ctrl);
  b->transition = Selectable::Transition::Animation;
  Frame();
  Down(Px({0, 0}));
  EXPECT_TRUE(anim->IsTriggerSet("Pressed"));
  EXPECT_FALSE(anim->IsTriggerSet("Normal"));
  b->setInteractable(false);
  EXPECT_TRUE(anim->IsTriggerSet("Disabled"));
  // Disabling during a press has to clear the old trigger as well as set the new one, or two looks
  // would be requested at once.
  EXPECT_FALSE(anim->IsTriggerSet("Pressed"));
  Up(Px({0, 0}));
}

TEST_F(UiTest, InputFieldSelectionEditsAndEscapeRestores) {
  auto* f = Build::InputField(canvas, "Name", "", {0, 0}, {600, 100});
  f->setText("hello");
  Frame();
  Down(Px({0, 0}));
  Up(Px({0, 0}));
  ASSERT_TRUE(f->isFocused());
  auto key = [&](InputFrame::Kind k, const std::string& s) {
    sstest::QueueKey(k, s);
    Frame();
  };
  key(InputFrame::Kind::KeyDown, "End");
  key(InputFrame::Kind::KeyDown, "Left Shift");
  key(InputFrame::Kind::KeyDown, "Left");
  // The key is released so that the next KeyDown is a separate press. Shift stays down until both
  // steps are done.
  key(InputFrame::Kind::KeyUp, "Left");
  key(InputFrame::Kind::KeyDown, "Left");
  // The anchor stays where Shift was pressed, at 5, while the caret moves to 3. The selection is
  // "lo", which the typed "X" then replaces.
  EXPECT_EQ(f->selectionAnchorPosition(), 5);
  EXPECT_EQ(f->caretPosition(), 3);
  key(InputFrame::Kind::KeyUp, "Left Shift");
  key(InputFrame::Kind::Text, "X");
  EXPECT_EQ(f->text(), "helX");
  key(InputFrame::Kind::KeyDown, "Home");
  key(InputFrame::Kind::KeyDown, "Delete");
  EXPECT_EQ(f->text(), "elX");
  key(InputFrame::Kind::KeyDown, "Left Ctrl");
  key(InputFrame::Kind::KeyDown, "A");
  // Ctrl is released before typing, so that the text arrives as plain input and replaces the whole
  // selection.
  key(InputFrame::Kind::KeyUp, "Left Ctrl");
  key(InputFrame::Kind::Text, "new");
  EXPECT_EQ(f->text(), "new");
  // Escape leaves with the text the edit began with.
  std::vector<std::string> ends;
  f->onEndEdit.Add([&](const std::string& s) { ends.push_back(s); });
  key(InputFrame::Kind::KeyDown, "Escape");
  EXPECT_FALSE(f->isFocused());
  EXPECT_EQ(f->text(), "hello");
  // Listeners get the restored text, not the abandoned "new".
  EXPECT_EQ(ends, std::vector<std::string>{"hello"});
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
}

TEST_F(UiTest, ToggleGroupKeepsOneOn) {
  auto* group = Build::Node(canvas, "Group")->AddComponent<ToggleGroup>();
  auto* a = Build::Toggle(canvas, "A", "A", {0, 200}, true);
  auto* b = Build::Toggle(canvas, "B", "B", {0, 0}, false);
  // Both toggles join after they are built, with only one of them on, so the group starts in a
  // valid state.
  a->group = Ref<ToggleGroup>(group);
  b->group = Ref<ToggleGroup>(group);
  b->setIsOn(true);
  EXPECT_FALSE(a->isOn());
  EXPECT_TRUE(b->isOn());
  b->setIsOn(false);  // the last one on stays on
  EXPECT_TRUE(b->isOn());
  group->allowSwitchOff = true;
  b->setIsOn(false);
  EXPECT_FALSE(b->isOn());
}
