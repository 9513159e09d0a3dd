#pragma once
// UI text: one font, size, colour, nine alignments, line spacing, wrap or overflow, best
// fit, and a rich-text subset with links. The layout is cached and rebuilt only when the
// text, its settings or its rect change.
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class InputField;

class Text : public Graphic {
 public:
  std::string text;
  std::shared_ptr<Font> font;  // null: the standard font
  int fontSize = 14;
  uint8_t fontStyle = kNormal;
  float lineSpacing = 1.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  bool supportRichText = true;

  // Raised with the link id when a click lands on a <link=id> run (TextLinkClicks delivers it).
  Event<const std::string&> onLinkClicked;

  const std::shared_ptr<Font>& resolvedFont();
  // The layout for the current rect (rebuilt when anything changed).
  const TextLayout& layout();
  // Size used after best fit.
  int fontSizeUsed() { return layout().fontSize; }
  // Width of one line of the whole text without wrapping; height with wrapping at the
  // current rect width.
  float preferredWidth() override;
  float preferredHeight() override;
  float minWidth() override { return 0; }
  float minHeight() override { return 0; }
  // Width of any string in this text's font, size and style (no markup, one line).
  float GetStringWidth(const std::string& s);
  // Local rect of the drawn characters (empty text: zero size at the pen).
  Rect textBounds();
  // Character under a local point (-1 none), and the link id under a screen point ("" none).
  int CharacterAt(Vec2 local);
  std::string LinkAt(Vec2 screen, const Camera* cam = nullptr);
  // Local position of the caret in front of character index i (i == count: after the last),
  // with the line's height.
  Vec2 CaretPosition(int index, float* lineHeight = nullptr);

  void DrawUi(DrawContext& ctx) override;
  Rect DrawBounds() override;
  void SetDirty() { dirty_ = true; }

 private:
  friend class InputField;
  void rebuild(float w, float h);
  TextLayout layout_;
  std::string lastText_;
  std::shared_ptr<Font> fontCache_;
  float lastW_ = -1, lastH_ = -1;
  int lastKey_ = 0;
  bool dirty_ = true;
  // Preferred sizes for the last text, settings and width asked.
  std::string prefText_;
  int prefKey_ = 0;
  float prefW_ = -1, prefH_ = -1, prefHWidth_ = -1;
  InputField* editor_ = nullptr;  // draws caret and selection with this text
  // Per-character glyphs resolved for the last pixel scale.
  std::vector<const GlyphImage*> glyphs_;
  float glyphScale_ = -1;
  const TextLayout* glyphLayout_ = nullptr;
  unsigned long long glyphVersion_ = 0, layoutVersion_ = 0;
};

// Put beside a Text: clicks on links raise the text's onLinkClicked with the link id.
class TextLinkClicks : public Component, public IPointerClickHandler {
 public:
  void OnPointerClick(PointerEventData& e) override;
};

}  // namespace engine::ui
