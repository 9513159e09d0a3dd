/*
 * Binds property names to getter and setter lambdas, so that clips can read and drive UI values on
 * a scene object. Each lambda looks its component up again on the object it is given and keeps no
 * pointer between calls. When the component is absent a getter returns nullopt and a setter
 * returns false without writing, so one clip can meet objects that lack some of the parts.
 */
#include "engine/ui/UiAnim.h"

#include "engine/anim/AnimProperties.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace engine::ui {

void RegisterUiAnimProperties() {
  using namespace engine::AnimProperties;
  RegisterVec2(
      "RectTransform.anchoredPosition",
      [](SceneObject& o) -> std::optional<Vec2> {
        auto* r = o.GetComponent<RectTransform>();
        return r ? std::optional<Vec2>(r->anchoredPosition) : std::nullopt;
      },
      [](SceneObject& o, Vec2 v) {
        auto* r = o.GetComponent<RectTransform>();
        // Writes the field alone; unlike Build::Node, no Sync() follows here.
        if (r) r->anchoredPosition = v;
        return r != nullptr;
      });
  RegisterVec2(
      "RectTransform.sizeDelta",
      [](SceneObject& o) -> std::optional<Vec2> {
        auto* r = o.GetComponent<RectTransform>();
        return r ? std::optional<Vec2>(r->sizeDelta) : std::nullopt;
      },
      [](SceneObject& o, Vec2 v) {
        auto* r = o.GetComponent<RectTransform>();
        if (r) r->sizeDelta = v;
        return r != nullptr;
      });
  // RegisterFloat takes the setter first and the getter second, the reverse of RegisterVec2 and
  // RegisterColor, so a copied entry needs its lambdas swapped.
  RegisterFloat(
      "CanvasGroup.alpha",
      [](SceneObject& o, float v) {
        auto* g = o.GetComponent<CanvasGroup>();
        if (g) g->alpha = v;
        return g != nullptr;
      },
      [](SceneObject& o) -> std::optional<float> {
        auto* g = o.GetComponent<CanvasGroup>();
        return g ? std::optional<float>(g->alpha) : std::nullopt;
      });
  RegisterColor(
      "Image.color",
      [](SceneObject& o) -> std::optional<Color> {
        auto* i = o.GetComponent<Image>();
        return i ? std::optional<Color>(i->color) : std::nullopt;
      },
      [](SceneObject& o, Color c) {
        auto* i = o.GetComponent<Image>();
        if (i) i->color = c;
        return i != nullptr;
      });
  RegisterColor(
      "Text.color",
      [](SceneObject& o) -> std::optional<Color> {
        auto* t = o.GetComponent<Text>();
        return t ? std::optional<Color>(t->color) : std::nullopt;
      },
      [](SceneObject& o, Color c) {
        auto* t = o.GetComponent<Text>();
        if (t) t->color = c;
        return t != nullptr;
      });
}

}  // namespace engine::ui
