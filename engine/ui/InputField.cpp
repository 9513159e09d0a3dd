/*
 * Keeps an editable string as code points in chars_, with a UTF-8 copy in text_, and mirrors it
 * into a Text component for display. Focus comes from selection or a pointer press; while focused,
 * OnUpdateSelected turns keys, typed characters and composition text into edits, which go through
 * changed() so that text_, the display and onValueChanged follow chars_. caret_ and anchor_ are
 * indices into chars_, from 0 to its size, and the selection is the span between them. The Text
 * reaches back through its editor_ pointer to have the selection and caret drawn.
 */
#include "engine/ui/InputField.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine::ui {

namespace {
// Counts UTF-16 units, where a code point from 0x10000 up takes two: one letter plus one emoji
// gives 3, though the string holds 2 elements.
size_t utf16Length(const std::u32string& s) {
  size_t n = 0;
  for (char32_t c : s) n += c >= 0x10000 ? 2 : 1;
  return n;
}
// Text input belongs to SDL's video layer; headless runs have none.
void platformTextInput(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}
}  // namespace

bool InputField::HasScreenKeyboard() {
  return !SDL_WasInit(SDL_INIT_VIDEO) || SDL_HasScreenKeyboardSupport() == SDL_TRUE;
}

Event<bool>& InputField::keyboardVisibilityChanged() {
  // Created on first use and not deleted, so static objects can still reach it while the program
  // exits.
  static Event<bool>* e = new Event<bool>();
  return *e;
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  if (Text* t = textComponent.get()) t->editor_ = this;
  refresh();
}

void InputField::OnDisable() {
  // Deactivating runs refresh(), which sets editor_ again, so the pointer is cleared after it. The
  // check for this leaves alone a Text that another field has taken over.
  DeactivateInputField();
  if (Text* t = textComponent.get(); t && t->editor_ == this) t->editor_ = nullptr;
  Selectable::OnDisable();
}

void InputField::SetTextWithoutNotify(const std::string& t) {
  std::u32string c = DecodeUtf8(t);
  // Drops whole code points from the end, so a surrogate pair is not split: with limit 2, a letter
  // and an emoji (3 units) leave just the letter.
  if (characterLimit > 0) {
    while (utf16Length(c) > static_cast<size_t>(characterLimit)) c.pop_back();
  }
  chars_ = std::move(c);
  text_ = EncodeUtf8(chars_);
  // The new text may be shorter; both indices must stay within it because erase and insert use
  // them directly.
  caret_ = std::min(caret_, static_cast<int>(chars_.size()));
  anchor_ = std::min(anchor_, static_cast<int>(chars_.size()));
  refresh();
}

void InputField::setText(const std::string& t) {
  // Compares the stored text after trimming, so a string that the limit cuts back to the present
  // text raises nothing.
  std::string before = text_;
  SetTextWithoutNotify(t);
  if (text_ != before) onValueChanged.Raise(text_);
}

void InputField::setCaretPosition(int p) {
  caret_ = anchor_ = std::clamp(p, 0, static_cast<int>(chars_.size()));
  blinkStart_ = Time::unscaledTime();
  refresh();
}

void InputField::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int>(chars_.size());
}

void InputField::refresh() {
  if (Text* t = textComponent.get()) {
    std::u32string shown = chars_;
    // Composition text is put into the displayed string only; chars_ and text_ do not hold it.
    if (!composition_.empty()) shown.insert(std::min<size_t>(caret_, shown.size()), DecodeUtf8(composition_));
    t->supportRichText = false;
    t->text = EncodeUtf8(shown);
    t->editor_ = this;
  }
  if (Graphic* p = placeholder.get()) {
    bool show = chars_.empty() && composition_.empty();
    if (p->enabled() != show) p->setEnabled(show);
  }
}

// Edits to chars_ end here. The display is updated before the event, so listeners see a Text that
// already agrees with the value.
void InputField::changed() {
  text_ = EncodeUtf8(chars_);
  refresh();
  onValueChanged.Raise(text_);
}

void InputField::ActivateInputField() {
  // Returning when already focused keeps a second press from replacing original_, the text that
  // Escape restores.
  if (focused_ || readOnly) return;
  focused_ = true;
  original_ = text_;
  blinkStart_ = Time::unscaledTime();
  platformTextInput(true);
  if (HasScreenKeyboard()) keyboardVisibilityChanged().Raise(true);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared first, so a nested call returns at once and onEndEdit is raised once per activation.
  // Unfinished composition is dropped, not inserted.
  focused_ = false;
  composition_.clear();
  anchor_ = caret_;
  refresh();
  platformTextInput(false);
  if (HasScreenKeyboard()) keyboardVisibilityChanged().Raise(false);
  onEndEdit.Raise(text_);
}

void InputField::OnSelect() {
  Selectable::OnSelect();
  if (IsInteractable()) ActivateInputField();
}

void InputField::OnDeselect() {
  DeactivateInputField();
  Selectable::OnDeselect();
}

// Turns a screen point into a caret index: the end without a Text, the present caret if the point
// cannot be mapped.
int InputField::indexAt(Vec2 screen, const Camera* cam) {
  Text* t = textComponent.get();
  if (!t) return static_cast<int>(chars_.size());
  Vec2 local;
  if (!t->rectTransform().ScreenPointToLocal(screen, local, cam)) return caret_;
  const TextLayout& L = t->layout();
  Rect r = t->rectTransform().rect();
  float down = r.yMax() - local.y;
  // The nearest caret slot on the line under the point.
  int line = 0;
  for (size_t li = 0; li < L.lines.size(); ++li)
    if (down >= L.lines[li].top) line = static_cast<int>(li);
  int best = static_cast<int>(chars_.size());
  float bestD = 1e30f;
  int n = static_cast<int>(std::min(L.chars.size(), chars_.size()));
  // There is one more caret slot than characters, hence <=. A slot past the laid characters counts
  // as being on the last line.
  for (int i = 0; i <= n; ++i) {
    float lh = 0;
    Vec2 p = t->CaretPosition(i, &lh);
    int li = i < static_cast<int>(L.laid.size()) ? L.laid[i].line : static_cast<int>(L.lines.size()) - 1;
    if (li != line) continue;
    float d = std::fabs(p.x - local.x);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

void InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  Select();
  ActivateInputField();
  // The press collapses the selection to one point; OnDrag then moves caret_ alone, so anchor_
  // marks where the selection began.
  caret_ = anchor_ = indexAt(e.position, e.pressEventCamera);
  blinkStart_ = Time::unscaledTime();
}

void InputField::OnBeginDrag(PointerEventData&) {}

void InputField::OnDrag(PointerEventData& e) {
  if (!focused_) return;
  caret_ = indexAt(e.position, e.pressEventCamera);
}

// Leaves text_ and the display untouched: the caller must finish with changed().
void InputField::deleteSelection() {
  int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  if (a == b) return;
  chars_.erase(a, b - a);
  caret_ = anchor_ = a;
}

void InputField::insert(const std::u32string& in) {
  std::u32string s;
  for (char32_t c : in) {
    if (c == '\r') c = '\n';
    if (c == '\n' && lineType == LineType::SingleLine) continue;
    if (c < 0x20 && c != '\n' && c != '\t') continue;
    s += c;
  }
  // Tested before the selection is deleted, so input made only of dropped characters leaves the
  // selection in place.
  if (s.empty()) return;
  deleteSelection();
  if (characterLimit > 0) {
    // Room is counted after the deletion, so replaced text frees its units: limit 5, "hello" with
    // two letters selected leaves room for 2. The min keeps the unsigned subtraction from
    // wrapping.
    size_t room = static_cast<size_t>(characterLimit) - std::min<size_t>(characterLimit, utf16Length(chars_));
    std::u32string fit;
    for (char32_t c : s) {
      size_t w = c >= 0x10000 ? 2 : 1;
      if (w > room) break;
      room -= w;
      fit += c;
    }
    s = fit;
  }
  if (s.empty()) return;
  chars_.insert(static_cast<size_t>(caret_), s);
  caret_ += static_cast<int>(s.size());
  anchor_ = caret_;
  changed();
}

void InputField::OnUpdateSelected() {
  if (!focused_) return;
  bool shift = Input::GetKey("Left Shift") || Input::GetKey("Right Shift");
  bool ctrl = Input::GetKey("Left Ctrl") || Input::GetKey("Right Ctrl");
  int n = static_cast<int>(chars_.size());
  // Without shift the anchor follows the caret; with shift it stays and the selection grows. n
  // stays valid because the moves come before the edits below.
  auto moveTo = [&](int p) {
    caret_ = std::clamp(p, 0, n);
    if (!shift) anchor_ = caret_;
    blinkStart_ = Time::unscaledTime();
  };
  if (ctrl && Input::GetKeyDown("A")) SelectAll();
  // With a selection and no shift, the arrow collapses to its edge instead of stepping: anchor 2
  // and caret 5 go to 2.
  if (Input::GetKeyDown("Left")) moveTo(anchor_ != caret_ && !shift ? std::min(anchor_, caret_) : caret_ - 1);
  if (Input::GetKeyDown("Right")) moveTo(anchor_ != caret_ && !shift ? std::max(anchor_, caret_) : caret_ + 1);
  if (Input::GetKeyDown("Home")) moveTo(0);
  if (Input::GetKeyDown("End")) moveTo(n);
  if (Input::GetKeyDown("Backspace") && !readOnly) {
    if (anchor_ != caret_) {
      deleteSelection();
      changed();
    } else if (caret_ > 0) {
      chars_.erase(static_cast<size_t>(caret_ - 1), 1);
      anchor_ = --caret_;
      changed();
    }
  }
  if (Input::GetKeyDown("Delete") && !readOnly) {
    if (anchor_ != caret_) {
      deleteSelection();
      changed();
    } else if (caret_ < static_cast<int>(chars_.size())) {
      chars_.erase(static_cast<size_t>(caret_), 1);
      changed();
    }
  }
  if (Input::GetKeyDown("Escape")) {
    // Leave without the edits.
    chars_ = DecodeUtf8(original_);
    caret_ = anchor_ = static_cast<int>(chars_.size());
    changed();
    // If deselecting already ended the edit, the direct call below returns at once; it also covers
    // having no event system.
    if (auto* es = EventSystem::current()) es->SetSelectedGameObject(nullptr);
    DeactivateInputField();
    return;
  }
  if (!readOnly) {
    // Typed characters go in before Return is looked at, so a letter arriving in the same frame is
    // part of the submitted text.
    const std::string& typed = Input::inputString();
    if (!typed.empty()) insert(DecodeUtf8(typed));
    if (Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter")) {
      if (lineType == LineType::SingleLine) {
        if (auto* es = EventSystem::current()) es->SetSelectedGameObject(nullptr);
        DeactivateInputField();
        onSubmit.Raise(text_);
        return;
      }
      insert(U"\n");
    }
    const std::string& comp = Input::compositionString();
    if (comp != composition_) {
      composition_ = comp;
      refresh();
    }
  }
  // Tells the platform where the caret is in pixels, so that input method windows can open beside
  // it.
  if (Text* t = textComponent.get(); t && SDL_WasInit(SDL_INIT_VIDEO)) {
    Affine2D a;
    if (t->rectTransform().PixelAffine(a)) {
      float lh = 0;
      Vec2 p = a.Apply(t->CaretPosition(caret_, &lh));
      SDL_Rect rc{static_cast<int>(p.x), static_cast<int>(p.y), 1,
                  static_cast<int>(lh * t->rectTransform().transform().lossyScale().y)};
      SDL_SetTextInputRect(&rc);
    }
  }
}

void InputField::DrawBehindText(DrawContext& ctx, Text& t) {
  if (!focused_ || anchor_ == caret_) return;
  const TextLayout& L = t.layout();
  int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  // The layout may hold fewer characters than the selection spans, and laid is indexed directly
  // below.
  b = std::min(b, static_cast<int>(L.chars.size()));
  Color c{selectionColor.r, selectionColor.g, selectionColor.b, selectionColor.a * ctx.alpha};
  for (int i = a; i < b; ++i) {
    const LaidChar& lc = L.laid[i];
    if (!lc.visible) continue;
    float lh = 0;
    Vec2 p = t.CaretPosition(i, &lh);
    DrawLocalQuad(ctx, nullptr, {}, {p.x, p.y - lh, std::max(lc.advance, 1.0f), lh}, c);
  }
}

void InputField::DrawOverText(DrawContext& ctx, Text& t) {
  if (!focused_) return;
  // The caret is drawn after the composition text, which the display holds but chars_ does not.
  int at = caret_ + static_cast<int>(DecodeUtf8(composition_).size());
  float lh = 0;
  if (!composition_.empty()) {
    // Underline the text still being composed.
    Vec2 s = t.CaretPosition(caret_, &lh);
    Vec2 e = t.CaretPosition(at, nullptr);
    DrawLocalQuad(ctx, nullptr, {}, {s.x, s.y - lh, std::max(e.x - s.x, 1.0f), 1.5f}, caretColor);
  }
  // One cycle is twice the rate: at 0.85 the caret shows for 0.85 s, then hides for 0.85 s. Moving
  // it resets blinkStart_, so it shows at once; a rate of 0 keeps it steady.
  float phase = caretBlinkRate > 0 ? std::fmod(Time::unscaledTime() - blinkStart_, caretBlinkRate * 2) : 0;
  if (phase > caretBlinkRate) return;
  Vec2 p = t.CaretPosition(at, &lh);
  float w = caretWidth / std::max(ctx.pixelScale(), 1e-3f);
  Color c{caretColor.r, caretColor.g, caretColor.b, caretColor.a * ctx.alpha};
  DrawLocalQuad(ctx, nullptr, {}, {p.x, p.y - lh, w, lh}, c);
}

}  // namespace engine::ui
