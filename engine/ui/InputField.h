#pragma once
// A one- or multi-line text entry: typed text arrives through the platform's text input
// (with IME composition shown at the caret until committed), keys move the caret and the
// selection, a character limit caps the length (UTF-16 units, as the stored names count).
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace engine::ui {

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IUpdateSelectedHandler {
 public:
  enum class LineType { SingleLine, MultiLineNewline };
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;  // 0: none
  LineType lineType = LineType::SingleLine;
  bool readOnly = false;
  Color caretColor{0.2f, 0.2f, 0.2f, 1};
  Color selectionColor{0.66f, 0.8f, 1.0f, 0.75f};
  float caretWidth = 2;
  float caretBlinkRate = 0.85f;

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  // Return in a single-line field: the user means "done", not just "leave the field".
  Event<const std::string&> onSubmit;
  // Raised with true when a field starts taking text (the on-screen keyboard would show)
  // and false when it stops.
  static Event<bool>& keyboardVisibilityChanged();
  // Whether focusing a field brings up a keyboard on the screen (and so hides part of it).
  // Headless runs stand in for the touch device, which has one; a desktop window has none.
  static bool HasScreenKeyboard();

  const std::string& text() const { return text_; }
  void setText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
  bool isFocused() const { return focused_; }
  int caretPosition() const { return caret_; }
  int selectionAnchorPosition() const { return anchor_; }
  void setCaretPosition(int p);
  void SelectAll();
  const std::string& compositionString() const { return composition_; }

  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerClick(PointerEventData&) override {}
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnUpdateSelected() override;
  void OnEnable() override;
  void OnDisable() override;

  // Called by the text while it draws.
  void DrawBehindText(DrawContext& ctx, Text& t);
  void DrawOverText(DrawContext& ctx, Text& t);

 private:
  void refresh();
  void insert(const std::u32string& s);
  void deleteSelection();
  int indexAt(Vec2 screen, const Camera* cam);
  void changed();
  std::string text_;
  std::u32string chars_;
  std::string composition_;
  int caret_ = 0, anchor_ = 0;
  bool focused_ = false;
  float blinkStart_ = 0;
  std::string original_;
};

}  // namespace engine::ui
