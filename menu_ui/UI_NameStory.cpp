/*
 * Lets the player name a story and keeps the confirm button in step with the text. Changes of the
 * field go through CheckInput to Refuses, and SetTick shows the verdict on button, picture and
 * warning. Confirming saves the name and then leaves for the story list. A second component moves
 * the page through an animator as the screen keyboard comes and goes.
 */
#include "menu_ui/UI_NameStory.h"

#include "diagnostics/Debug.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Ui.h"
#include "localisation/LanguageId.h"
#include "localisation/TextCase.h"
#include "recording/RecordSequence.h"
#include "scene/BlacklistObject.h"
#include "startup/config/Config.h"

using namespace engine;

// Counts UTF-16 units in UTF-8 text: a plain letter, a two-byte letter and a four-byte emoji are 7
// bytes and give 1 + 1 + 2 = 4. It does not check that the bytes are well formed.
size_t Utf16Length(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    n += c >= 0xF0 ? 2 : 1;            // four-byte sequences are surrogate pairs
  }
  return n;
}

void UI_NameStory::Start() {
  // Initialise calls this too, so the flag keeps the handlers from being added twice.
  if (fieldWired_) return;
  fieldWired_ = true;
  if (auto* f = m_inputField.get()) {
    f->onValueChanged.Add([this](const std::string& s) { CheckInput(s); });
    // Return confirms the name when the tick would take it.
    f->onSubmit.Add([this](const std::string&) {
      if (auto* b = m_confirmButton.get(); b && b->IsInteractable() && b->object().activeInHierarchy()) b->Press();
    });
  }
}

void UI_NameStory::Update() {
  // A field that takes focus counts as selected.
  auto* f = m_inputField.get();
  const bool focused = f && f->isFocused();
  // Only the step into focus clears the field; testing focus alone would wipe the text on each
  // frame of typing.
  if (focused && !wasFocused_) ClearPlaceholder();
  wasFocused_ = focused;
}

void UI_NameStory::Initialise() {
  Start();
  auto* rs = RecordSequence::instance();
  std::string name =
      rs && rs->currentStoryMetadata && rs->currentStoryMetadata->name ? *rs->currentStoryMetadata->name : "";
  if (auto* f = m_inputField.get()) f->setText(name);
  const std::string typed = m_inputField ? m_inputField->text() : name;
  if (typed.empty())
    SetTick(true, "");
  else
    CheckInput(typed);
  // With no keyboard on the screen to cover the page, the name can be typed at once: a
  // keyboard user has no other way into the field.
  if (auto* f = m_inputField.get(); f && !ui::InputField::HasScreenKeyboard())
    if (auto* es = ui::EventSystem::current()) es->SetSelectedGameObject(&f->object());
  if (!isInitialised) {
    if (auto* b = m_confirmButton.get()) {
      // Saving is added ahead of leaving, so that the name is stored before the list screen opens.
      b->onClick.Add([this] { SetStoryName(); });
      b->onClick.Add([this] { GoToMyStoriesScreen(); });
    }
    isInitialised = true;
  }
}

const BlacklistObject* UI_NameStory::CurrentList() const {
  const std::string device = LanguageName(SystemLanguage());
  for (auto& l : m_lists) {
    if (l && l->m_lang == device) return l.get();
  }
  for (auto& l : m_lists) {
    if (l && l->m_lang == "English") return l.get();
  }
  return nullptr;
}

bool UI_NameStory::Refuses(const std::string& input) const {
  if (input.empty() || input == " " || input.find("  ") != std::string::npos) return true;
  const int limit = Config::instance() ? Config::instance()->m_maxNameLength : 70;
  // At the fallback limit a name of 70 units passes and one of 71 is refused.
  if (Utf16Length(input) > static_cast<size_t>(limit)) return true;
  // Without a list for the device's language or English there is nothing to refuse by.
  if (const BlacklistObject* list = CurrentList()) {
    const std::string lowered = localisation::text_case::ToLower(input);
    for (const std::string& w : list->m_list) {
      // An empty word is found in any string and would refuse every name.
      if (w.empty()) continue;
      // Matches inside longer words count too: a listed "cat" refuses "Catalogue".
      if (lowered.find(localisation::text_case::ToLower(w)) != std::string::npos) return true;
    }
  }
  return false;
}

void UI_NameStory::CheckInput(const std::string& input) { SetTick(Refuses(input), input); }

void UI_NameStory::SetTick(bool bad, const std::string& input) {
  auto* b = m_confirmButton.get();
  if (b) {
    b->setInteractable(!bad);
    if (auto* g = b->GetComponent<ui::Image>()) g->setEnabled(!bad);
  }
  if (auto* img = m_buttonImage.get()) img->sprite = bad ? m_cross : m_tick;
  // The warning appears for each kind of refusal, length and double spaces included, but not for
  // an empty field.
  if (auto* t = m_badLanguageText.get()) t->SetActive(bad && !input.empty());
}

void UI_NameStory::ClearPlaceholder() {
  auto* f = m_inputField.get();
  if (!f) return;
  if (auto* p = f->placeholder.get()) {
    if (auto* t = dynamic_cast<ui::Text*>(p)) t->text.clear();
  }
  f->setText("");
  CheckInput(f->text());
}

void UI_NameStory::SetStoryName() {
  auto* rs = RecordSequence::instance();
  if (!rs) return;
  if (!rs->currentStoryMetadata) rs->currentStoryMetadata = std::make_shared<StoryMetadata>();
  // Set before saving, because the home screen opens only stories marked completed.
  rs->currentStoryMetadata->completed = true;
  rs->SaveStoryName(m_inputField ? m_inputField->text() : "");
  rs->currentStory.reset();
}

void UI_NameStory::GoToMyStoriesScreen() {
  GoToScreen(Links().myStoriesPanel.get());
  menu_ui::menu::Open(m_confirmSavePopup.get());
}

void NameStory_AnimTrigger::OnEnable() {
  if (sub_) return;
  sub_ = ui::InputField::keyboardVisibilityChanged().Add([this](bool shown) {
    if (shown)
      moveUp();
    else
      moveDown();
  });
}

void NameStory_AnimTrigger::OnDisable() {
  // The handler captures this, so it must not outlast the component; clearing sub_ lets the next
  // OnEnable subscribe again.
  if (sub_) ui::InputField::keyboardVisibilityChanged().Remove(sub_);
  sub_ = 0;
}

void NameStory_AnimTrigger::moveUp() {
  // Repeated keyboard events send the trigger once, as centered tells whether the page has already
  // moved.
  if (!centered) return;
  if (auto* a = m_anim.get()) a->SetTrigger("NameStory_MoveUp");
  centered = false;
}

void NameStory_AnimTrigger::moveDown() {
  if (centered) return;
  if (auto* a = m_anim.get()) a->SetTrigger("NameStory_MoveDown");
  centered = true;
}
