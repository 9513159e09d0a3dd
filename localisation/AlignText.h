#pragma once
// Keeps a text's side in step with the reading direction of the localisation package's
// current language. A plain text is forced to the reading side; a rich text has its authored
// side mirrored for right-to-left languages.
#include <functional>

#include "engine/core/Event.h"
#include "engine/ui/Text.h"

class AlignText : public engine::Component {
 public:
  // The localisation package (language menu) raises this when its language changes and
  // answers whether that language reads right to left. Unset: left to right.
  static engine::Event<> e_packageLocalised;
  static std::function<bool()> s_isRightToLeft;

  engine::Ref<engine::ui::Text> _textUI;
  engine::ui::TextAnchor _alignmentUI = engine::ui::TextAnchor::UpperLeft;
  // Set by the scene for texts authored with rich-text alignment (mirrored, not forced).
  engine::Ref<engine::ui::Text> _richText;
  engine::ui::TextAnchor _alignmentRichText = engine::ui::TextAnchor::UpperLeft;

  void Start() override;
  void OnDestroy() override;
  void FixAlignmentUI();
  void FixAlignmentRichText();

  static engine::ui::TextAnchor ForcedSide(engine::ui::TextAnchor authored, bool rtl);
  static engine::ui::TextAnchor MirroredSide(engine::ui::TextAnchor authored, bool rtl);

 private:
  engine::EventId uiListener_ = 0;
  engine::EventId richListener_ = 0;
};
