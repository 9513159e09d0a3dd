/*
 * Builds ready-made widgets as small trees of scene objects, each with its components, references
 * and starting look filled in. Node and Stretched create the object and place its RectTransform;
 * the other child builders put graphics on top of them and then add the widget component that ties
 * the parts together. Graphics come before the widget, because the widget needs references to
 * them. The objects are made through Engine::Get(), so the engine has to exist first.
 */
#include "engine/ui/UiBuild.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSprites.h"

namespace engine::ui::Build {

SceneObject* Canvas(const std::string& name, RenderMode mode, Camera* cam, int sortingOrder, float match) {
  SceneObject* o = Engine::Get().CreateObject(name);
  // The returned reference is dropped: the call is made so that the new object has its
  // RectTransform before the Canvas is added.
  RectOf(*o);
  auto* c = o->AddComponent<ui::Canvas>();
  c->renderMode = mode;
  c->worldCamera = Ref<Camera>(cam);
  c->sortingOrder = sortingOrder;
  // A world-space canvas gets no scaler, so `match` has no effect in that mode.
  if (mode != RenderMode::WorldSpace) {
    auto* s = o->AddComponent<CanvasScaler>();
    s->matchWidthOrHeight = match;
  }
  // Comes last, so that the root is placed with the mode, camera and scaler already set.
  c->PlaceRoot();
  return o;
}

ui::EventSystem* EventSystem() {
  // An existing event system is returned as it is, so calling this from several screens does not
  // add a second one.
  if (auto* es = ui::EventSystem::current()) return es;
  return Engine::Get().CreateObject("EventSystem")->AddComponent<ui::EventSystem>();
}

SceneObject* Node(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size, Vec2 anchor) {
  SceneObject* o = Engine::Get().CreateObject(name, parent);
  RectTransform& r = RectOf(*o);
  // With both anchors on one point the parent's size adds nothing, so sizeDelta is the full size
  // and anchoredPosition is the offset from that point.
  r.anchorMin = r.anchorMax = anchor;
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  r.Sync();
  return o;
}

SceneObject* Stretched(SceneObject* parent, const std::string& name, Vec2 insetMin, Vec2 insetMax) {
  SceneObject* o = Engine::Get().CreateObject(name, parent);
  RectTransform& r = RectOf(*o);
  r.Stretch(insetMin, insetMax);
  r.Sync();
  return o;
}

ui::Image* Image(SceneObject* parent, const std::string& name, SpritePtr sprite, Color c, Vec2 pos, Vec2 size,
                 ui::Image::Type type) {
  auto* img = Node(parent, name, pos, size)->AddComponent<ui::Image>();
  img->sprite = std::move(sprite);
  img->color = c;
  img->type = type;
  return img;
}

ui::Text* Text(SceneObject* parent, const std::string& name, const std::string& text, int size, Color c, Vec2 pos,
               Vec2 sz, TextAnchor align) {
  auto* t = Node(parent, name, pos, sz)->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = c;
  t->alignment = align;
  // Text made here lets the pointer through, so a label lying over a widget does not take its
  // clicks.
  t->raycastTarget = false;
  return t;
}

ui::Button* Button(SceneObject* parent, const std::string& name, const char* label, Vec2 pos, Vec2 size, Color bg,
                   Color fg) {
  auto* img = Image(parent, name, UiSprites::RoundedRect(), bg, pos, size, ui::Image::Type::Sliced);
  auto* b = img->object().AddComponent<ui::Button>();
  b->targetGraphic = Ref<Graphic>(img);
  if (label) {
    SceneObject* l = Stretched(&img->object(), "Label", {8, 4}, {8, 4});
    auto* t = l->AddComponent<ui::Text>();
    t->text = label;
    // The font follows the button's height and the fraction is cut off: a height of 90 gives 37.8,
    // so size 37.
    t->fontSize = static_cast<int>(size.y * 0.42f);
    t->color = fg;
    t->alignment = TextAnchor::MiddleCenter;
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
  }
  return b;
}

ui::Toggle* Toggle(SceneObject* parent, const std::string& name, const std::string& label, Vec2 pos, bool on) {
  // The parts are laid out around the centre of a 320 wide row: the box covers -156 to -104 and
  // the label -84 to 156, which leaves a gap of 20 between them. A change to one width means
  // moving the other centre too.
  SceneObject* o = Node(parent, name, pos, {320, 60});
  auto* bg =
      Image(o, "Background", UiSprites::RoundedRect(), Color::white(), {-130, 0}, {52, 52}, ui::Image::Type::Sliced);
  auto* check = Image(&bg->object(), "Checkmark", UiSprites::Checkmark(), {0.2f, 0.6f, 0.25f, 1}, {0, 0}, {44, 44});
  check->raycastTarget = false;
  auto* t = Text(o, "Label", label, 30, Color::white(), {36, 0}, {240, 60}, TextAnchor::MiddleLeft);
  (void)t;
  auto* tg = o->AddComponent<ui::Toggle>();
  tg->targetGraphic = Ref<Graphic>(bg);
  tg->graphic = Ref<Graphic>(check);
  tg->SetIsOnWithoutNotify(on);
  // isOn_ starts as true and Toggle::set returns early when nothing changes, so for `on` = true
  // the call above never touches the check mark. Setting it here covers both cases.
  check->setEnabled(on);
  return tg;
}

ui::Scrollbar* Scrollbar(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                         ui::Scrollbar::Direction dir) {
  auto* track =
      Image(parent, name, UiSprites::RoundedRect(), {0.85f, 0.87f, 0.9f, 1}, pos, size, ui::Image::Type::Sliced);
  // The sliding area is the handle's parent, and Scrollbar::moveTo measures the pointer against
  // that parent. The inset of 6 therefore shortens the handle's travel as well as its look.
  SceneObject* area = Stretched(&track->object(), "Sliding Area", {6, 6}, {6, 6});
  SceneObject* h = Stretched(area, "Handle");
  auto* hi = h->AddComponent<ui::Image>();
  hi->sprite = UiSprites::RoundedRect();
  hi->type = ui::Image::Type::Sliced;
  hi->color = {0.35f, 0.4f, 0.5f, 1};
  auto* sb = track->object().AddComponent<ui::Scrollbar>();
  sb->handleRect = Ref<RectTransform>(&RectOf(*h));
  sb->targetGraphic = Ref<Graphic>(hi);
  sb->direction = dir;
  // Needs handleRect and direction set first, since it turns them into the handle's anchors.
  sb->UpdateVisuals();
  return sb;
}

ui::ScrollRect* ScrollView(SceneObject* parent, const std::string& name, Vec2 pos, Vec2 size, bool horizontal,
                           bool vertical, bool fit) {
  auto* bg = Image(parent, name, UiSprites::RoundedRect(), {1, 1, 1, 0.15f}, pos, size, ui::Image::Type::Sliced);
  SceneObject* vp = Stretched(&bg->object(), "Viewport", {8, 8}, {8, 8});
  vp->AddComponent<Mask>();
  SceneObject* content = Engine::Get().CreateObject("Content", vp);
  RectTransform& cr = RectOf(*content);
  // Horizontal only: the content hangs on the left edge, takes the viewport's height and grows to
  // the right from its pivot. Otherwise it hangs on the top edge, takes the viewport's width and
  // grows downward.
  if (horizontal && !vertical) {
    cr.anchorMin = {0, 0};
    cr.anchorMax = {0, 1};
    cr.pivot = {0, 0.5f};
    cr.sizeDelta = {size.x, 0};
  } else {
    cr.anchorMin = {0, 1};
    cr.anchorMax = {1, 1};
    cr.pivot = {0.5f, 1};
    cr.sizeDelta = {0, size.y};
  }
  cr.anchoredPosition = {0, 0};
  // One axis is fitted, never both: the width for a purely horizontal view and the height in the
  // other cases, also when both directions scroll.
  if (fit) {
    auto* f = content->AddComponent<ContentSizeFitter>();
    if (horizontal && !vertical)
      f->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    else
      f->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  }
  auto* s = bg->object().AddComponent<ScrollRect>();
  s->content = Ref<RectTransform>(&cr);
  s->viewport = Ref<RectTransform>(&RectOf(*vp));
  s->horizontal = horizontal;
  s->vertical = vertical;
  return s;
}

ui::InputField* InputField(SceneObject* parent, const std::string& name, const std::string& placeholder, Vec2 pos,
                           Vec2 size, int fontSize) {
  auto* bg = Image(parent, name, UiSprites::RoundedRect(), Color::white(), pos, size, ui::Image::Type::Sliced);
  SceneObject* area = Stretched(&bg->object(), "Text Area", {16, 6}, {16, 6});
  // Created before "Text", so in tree order the typed text draws over the placeholder.
  auto* ph = Stretched(area, "Placeholder")->AddComponent<ui::Text>();
  ph->text = placeholder;
  ph->fontSize = fontSize;
  ph->fontStyle = kItalic;
  ph->color = {0.5f, 0.5f, 0.5f, 1};
  ph->alignment = TextAnchor::MiddleLeft;
  ph->raycastTarget = false;
  auto* t = Stretched(area, "Text")->AddComponent<ui::Text>();
  t->fontSize = fontSize;
  t->color = {0.1f, 0.1f, 0.1f, 1};
  t->alignment = TextAnchor::MiddleLeft;
  // Rich text is off so that tags typed by the user show as plain characters.
  t->supportRichText = false;
  // Presses pass through the text to the background, whose object carries the InputField.
  t->raycastTarget = false;
  auto* f = bg->object().AddComponent<ui::InputField>();
  f->textComponent = Ref<ui::Text>(t);
  f->placeholder = Ref<Graphic>(ph);
  f->targetGraphic = Ref<Graphic>(bg);
  f->SetTextWithoutNotify("");
  return f;
}

}  // namespace engine::ui::Build
