/*
 * Sets a text's horizontal side from the reading direction that s_isRightToLeft reports, once in
 * Start and again whenever e_packageLocalised is raised. Start first keeps the authored anchor,
 * and each fix is worked out from that copy rather than from the text's present alignment, so
 * repeated language changes do not build on each other.
 */
#include "localisation/AlignText.h"

using engine::ui::TextAnchor;

engine::Event<> AlignText::e_packageLocalised;
std::function<bool()> AlignText::s_isRightToLeft;

namespace {
bool rtl() { return AlignText::s_isRightToLeft && AlignText::s_isRightToLeft(); }

// Row (0 upper, 1 middle, 2 lower) and column (0 left, 1 centre, 2 right) of an anchor.
int row(TextAnchor a) { return static_cast<int>(a) / 3; }
int column(TextAnchor a) { return static_cast<int>(a) % 3; }
TextAnchor at(int r, int c) { return static_cast<TextAnchor>(r * 3 + c); }
}  // namespace

TextAnchor AlignText::ForcedSide(TextAnchor authored, bool rightToLeft) {
  if (column(authored) == 1) return authored;
  return at(row(authored), rightToLeft ? 2 : 0);
}

TextAnchor AlignText::MirroredSide(TextAnchor authored, bool rightToLeft) {
  if (column(authored) == 1 || !rightToLeft) return authored;
  // Value 3 is row 1, column 0, so mirrored it becomes 1 * 3 + 2 = 5.
  return at(row(authored), 2 - column(authored));
}

void AlignText::Start() {
  // The object's own text is looked up only when the scene set neither reference.
  if (!_textUI && !_richText) _textUI = GetComponent<engine::ui::Text>();
  if (_textUI) {
    _alignmentUI = _textUI->alignment;
    FixAlignmentUI();
    uiListener_ = e_packageLocalised.Add([this] { FixAlignmentUI(); });
  }
  if (_richText) {
    _alignmentRichText = _richText->alignment;
    FixAlignmentRichText();
    richListener_ = e_packageLocalised.Add([this] { FixAlignmentRichText(); });
  }
}

void AlignText::OnDestroy() {
  // The event is static and its handlers capture this, so they must not outlast the component.
  if (uiListener_) e_packageLocalised.Remove(uiListener_);
  if (richListener_) e_packageLocalised.Remove(richListener_);
  uiListener_ = richListener_ = 0;
}

void AlignText::FixAlignmentUI() {
  if (auto* t = _textUI.get()) {
    t->alignment = ForcedSide(_alignmentUI, rtl());
    t->SetDirty();
  }
}

void AlignText::FixAlignmentRichText() {
  if (auto* t = _richText.get()) {
    t->alignment = MirroredSide(_alignmentRichText, rtl());
    t->SetDirty();
  }
}
