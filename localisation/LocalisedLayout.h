#pragma once
// Mirrored layouts for Arabic: a horizontal or vertical layout group, and a scroll view
// whose content is reversed once its children have stopped changing.
#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "localisation/LocalisationManager.h"

// Waits until the child count of `watched` has stayed the same for more than ten frames,
// then reverses the order of the children of `target`.
engine::Routine ReverseChildrenWhenSettled(engine::Transform* watched, engine::Transform* target);
void ReverseChildren(engine::Transform& parent);
// The same anchor on the other side (upper-left <-> upper-right); centred ones stay.
engine::ui::TextAnchor MirroredAnchor(engine::ui::TextAnchor a);

// Objects placed by hand rather than by a layout group (a popup's pair of buttons): their
// places are mirrored about their parent's middle while the language is Arabic, and come
// back for any other language.
class LocalisedMirror : public LocalisedComponent {
 public:
  std::vector<engine::Ref<engine::SceneObject>> m_mirrored;
  bool m_isMirrored = false;

  void OnEnable() override;
  void OnDestroy() override;
  void ApplyLanguage() override;

 private:
  engine::EventId listener_ = 0;
};

class LocalisedLayoutGroup : public LocalisedComponent {
 public:
  engine::Ref<engine::ui::LayoutGroup> m_group;
  bool m_isInverted = false;
  engine::ui::TextAnchor m_currentAlignment = engine::ui::TextAnchor::UpperLeft;

  void OnEnable() override;
  void OnDisable() override;
  void ApplyLanguage() override { Invert(); }
  void Invert();
  void InvertScroll();
  engine::Routine DoInvert();

 private:
  engine::EventId listener_ = 0;
  bool reversePending_ = false;  // a reversal is owed to the children
};

// A scroll view whose content reads right to left in Arabic; decided when it is enabled.
class LocalisedScrollview : public engine::Component {
 public:
  engine::Ref<engine::ui::ScrollRect> m_scroll;

  void OnEnable() override;
  void InvertScroll();
  engine::Routine DoInvert();
};
