/*
 * Builds the My Stories buttons from the stored files and carries out what is chosen for a story.
 * Initialise discards the old buttons and reads the files again, so it also refreshes the screen
 * after a deletion. A card does not hand its story to the popups: it writes its path into the
 * screen's m_path, and playing, editing and deleting all read it from there. That path therefore
 * has to be set before any of them runs.
 */
#include "menu_ui/UI_StorySelect.h"

#include "diagnostics/Debug.h"
#include "engine/ui/Ui.h"
#include "localisation/LocalisationManager.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/TextCase.h"
#include "localisation/rtl/RTL.h"
#include "menu_ui/ButtonEX.h"
#include "menu_ui/UI_IntroScreen.h"
#include "menu_ui/audio/UI_Audio.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "scene/ObjectUtils.h"
#include "startup/config/Config.h"
#include "story/StoryDataManager.h"

using namespace engine;

namespace {
// The limit comes from the Config instance when there is one, and from the static value otherwise.
int MaxStories() {
  if (auto* c = Config::instance()) return c->m_maxStories;
  return StoryDataManager::s_configMaxStories;
}

// Decodes the UTF-8 text one code point at a time and stops at the first right-to-left one. The
// bytes D8 B3, for example, have a two-byte lead: 0x18 shifted by 6, joined with 0x33, gives
// U+0633, an Arabic letter.
bool HoldsRightToLeft(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    // A byte that is no valid lead counts as one character, so the loop moves on through malformed
    // text too.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (n == 1) {
      cp = c;
    } else {
      cp = c & (0x3F >> (n - 1));
      // The bound on i + k keeps a sequence cut off at the end of the string from being read past
      // it.
      for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (RTLService::RTL::IsRTL(cp)) return true;
    i += static_cast<size_t>(n);
  }
  return false;
}
}  // namespace

// Only the upper case is applied here; right-to-left shaping is done on the card's text in
// UI_StorySelectButton::Initialise.
std::string StoryTitleFor(const std::string& name) { return localisation::text_case::ToUpper(name); }

// Constructor and destructor are defined here because the header only forward declares
// StoryDataManager, and the unique_ptr needs the complete type to delete it.
UI_StorySelect::UI_StorySelect() = default;
UI_StorySelect::~UI_StorySelect() = default;

void UI_StorySelect::OnEnable() { menu_ui::menu::HideTutorials(); }

void UI_StorySelect::Initialise() {
  for (auto& b : m_buttons) {
    if (b) Engine::Get().Destroy(b.get());
  }
  m_buttons.clear();
  m_manager = std::make_unique<StoryDataManager>();
  m_manager->maxStoryCount = MaxStories();
  // Runs before the list is filled, so that a story removed here gets no card and takes up no
  // slot.
  m_manager->RemoveIncompleteStories();
  m_manager->PopulateFilepathList();
  SceneObject* holder = m_storyHolder.get();
  if (!holder) {
    Debug::Log("My Stories has no holder for its buttons");
    return;
  }
  int stories = 0;
  for (const std::string& path : m_manager->GetFiles()) {
    auto meta = m_manager->LoadStoryMetadataForStorypath(path);
    SceneObject* o = m_storyButton ? ObjectUtils::SpawnAndParentUI(m_storyButton, *holder) : nullptr;
    if (!o) continue;
    if (auto* b = o->GetComponent<UI_StorySelectButton>()) {
      b->Initialise(meta, this, path);
      // A story whose file does not load cannot be played or edited: it is shown as broken
      // and tapping it offers only deletion.
      if (!m_manager->LoadStory(path)) b->MarkDamaged();
    }
    m_buttons.emplace_back(o);
    ++stories;
  }
  // New-story buttons fill what is left of the limit: with a limit of 6 and 4 cards, two are
  // added; with 6 cards or more, none.
  for (int i = stories; i < MaxStories(); ++i) {
    SceneObject* o = m_newButton ? ObjectUtils::SpawnAndParentUI(m_newButton, *holder) : nullptr;
    if (!o) continue;
    if (auto* b = o->GetComponent<UI_StoryNewButton>()) b->Initialise(this);
    m_buttons.emplace_back(o);
  }
}

void UI_StorySelect::SetPath(const std::string& path) {
  // Stored before the popup opens, since the popup's buttons read m_path when they are tapped.
  m_path = path;
  if (m_popup) menu_ui::menu::Open(&m_popup->object());
}

void UI_StorySelect::DeleteCurrent() {
  for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
    SceneObject* o = it->get();
    auto* b = o ? o->GetComponent<UI_StorySelectButton>() : nullptr;
    if (b && b->m_path == m_path) {
      // A reverse iterator's base lies one past its element, so the base of the next one is the
      // element itself. The erase invalidates the iterator, which is why o was taken beforehand
      // and the loop ends here.
      m_buttons.erase(std::next(it).base());
      Engine::Get().Destroy(o);
      break;
    }
  }
  if (!m_manager) m_manager = std::make_unique<StoryDataManager>();
  // With an empty path no story is deleted, but the buttons are still rebuilt and the popup still
  // closes.
  if (!m_path.empty()) m_manager->DeleteStory(m_path, true);
  // Has to follow the deletion: the files are read again, and the freed slot becomes a new-story
  // button.
  Initialise();
  if (m_popup) menu_ui::menu::Close(&m_popup->object());
}

void UI_StorySelect::NewStory() {
  if (m_intro) m_intro->NewGame();
}

void UI_StorySelect::GoToGameScreen(bool transitions) {
  if (transitions) menu_ui::menu::DoRandomTransition();
  GoToScreen(Links().editorScreen.get());
}

void UI_StorySelect::LoadGame() {
  GoToGameScreen(true);
  // Cleared before the load begins, so that clearing cannot remove what the load brings in.
  if (auto* h = SceneObjectHandler::instance()) h->ClearGame();
  if (auto* r = RecordSequence::instance()) r->BeginStoryLoad(m_path, true);
  menu_ui::menu::InitialiseEditor(MenuLoadType::loadGame);
}

// Meant for a freshly spawned card and to be called once: each call adds click handlers, so a
// second would make one tap act twice.
void UI_StorySelectButton::Initialise(std::shared_ptr<StoryMetadata> storyMetadata, UI_StorySelect* screen,
                                      const std::string& path) {
  if (auto* d = m_delete.get()) d->onClick.Add([this] { DeleteCurrent(); });
  m_screen = screen;
  m_storyMetadata = std::move(storyMetadata);
  m_path = path;
  // Missing metadata, or metadata without a name, gives an empty title.
  const std::string name = m_storyMetadata && m_storyMetadata->name ? *m_storyMetadata->name : "";
  if (auto* t = m_title.get()) {
    t->text = StoryTitleFor(name);
    auto* loc = t->object().GetComponent<LocalisedText>();
    if (!loc) loc = t->object().AddComponent<LocalisedText>();
    loc->m_text = t;
    loc->Localise();
    // An Arabic name keeps its joined letters and its order under any interface language.
    if (LocalisationManager::CurrentLanguage() != LanguageId::Arabic && HoldsRightToLeft(t->text))
      t->text = RTLService::RTL::Convert(t->text, RTLService::NumberFormat::Context, false);
  }
  if (auto* b = m_butt.get()) b->onClick.Add([this] { DoLoad(); });
  if (auto* img = m_bg.get())
    img->sprite = menu_ui::menu::PreviewImage(m_storyMetadata ? m_storyMetadata->previewBackgroundId : 0);
}

void UI_StorySelectButton::DoLoad() {
  // Tested at the tap, not at wiring, which lets MarkDamaged run after Initialise has already
  // added the handler.
  if (m_damaged) {
    DeleteCurrent();
    return;
  }
  if (m_screen) m_screen->SetPath(m_path);
}

void UI_StorySelectButton::MarkDamaged() {
  // The flag and the grey tint come before the text lookup, so a card whose damaged text is
  // missing keeps its title but is still grey and cannot be played.
  m_damaged = true;
  if (auto* img = m_bg.get()) img->color = engine::Color(0.55f, 0.55f, 0.55f, 1.0f);
  auto* t = m_title.get();
  LocalisationManager* lm = LocalisationManager::instance();
  auto asset = lm ? lm->GetSharedAsset(kDamagedTextKey) : nullptr;
  if (!t || !asset) return;
  auto* field = t->object().GetComponent<LocalisedTextField>();
  if (!field) field = t->object().AddComponent<LocalisedTextField>();
  field->m_text = t;
  field->m_type = LocalisedTextField::textType::allCaps;  // as the other cards' titles
  field->m_asset = asset;
  field->ApplyLanguage();
}

// Deletes nothing yet: it hands the path to the screen and opens the confirmation popup. The
// removal itself is UI_StorySelect::DeleteCurrent, which finds the card by that path.
void UI_StorySelectButton::DeleteCurrent() {
  if (!m_screen) return;
  m_screen->m_path = m_path;
  menu_ui::menu::Open(m_screen->m_deletePopup.get());
}

void UI_StoryNewButton::Initialise(UI_StorySelect* select) {
  // The handler keeps a Ref, so a click after the screen has gone does nothing.
  Ref<UI_StorySelect> s(select);
  if (auto* b = m_button.get())
    b->onClick.Add([s] {
      if (s) s->NewStory();
    });
}

void UI_LoadStoryPopup::Start() {
  if (wired_) return;
  wired_ = true;
  if (auto* b = m_download.get()) b->onClick.Add([this] { OpenDownloadToDevicePopup(); });
  if (auto* b = m_edit.get()) b->onClick.Add([this] { OpenEdit(); });
  if (auto* b = m_delete.get()) b->onClick.Add([this] { DeleteStory(); });
  if (auto* b = m_play.get())
    b->onClick.Add([this] { PlayStory(false, false, RecordFullStory::PostRecordDestination::stories); });
}

void UI_LoadStoryPopup::OpenEdit() {
  // The popup sits above the screens: it goes with My Stories, as on Play.
  menu_ui::menu::ForceClose(&object());
  if (m_load) m_load->LoadGame();
  menu_ui::menu::CheckNewSceneButtonValidity();
  if (auto* ex = m_edit ? m_edit->GetComponent<ButtonEX>() : nullptr) ex->ButtonAnalytic("story_opened_for_editing");
  menu_ui::menu::Analytics("story_opened_for_editing");
}

void UI_LoadStoryPopup::PlayStory(bool records, bool namesStory, RecordFullStory::PostRecordDestination destination) {
  menu_ui::menu::ForceClose(&object());
  if (!m_load) return;
  m_load->GoToGameScreen(false);
  menu_ui::menu::HideAllEditorUI();
  menu_ui::menu::ForceClose(Links().myStoriesPanel ? Links().myStoriesPanel.get() : &m_load->object());
  // The load is begun before playback is requested below, so that the chosen story is the one
  // played.
  if (auto* r = RecordSequence::instance()) r->BeginStoryLoad(m_load->m_path, false);
  menu_ui::menu::SetEditorType(MenuLoadType::viewMovie);
  if (auto* f = RecordFullStory::instance()) f->PlayBackEntireStory(records, namesStory, destination);
  menu_ui::menu::InitialiseVideoPlayer(true);
  if (auto* a = UI_Audio::instance()) a->ForceMusicOff();
  if (auto* ex = m_download ? m_download->GetComponent<ButtonEX>() : nullptr) ex->ButtonAnalytic("story_viewed");
  menu_ui::menu::Analytics("story_viewed");
}

void UI_LoadStoryPopup::StartPlayStory(bool records, bool namesStory, int destination) {
  // Only 1 selects name; any other number, such as 0 or 7, means stories.
  PlayStory(records, namesStory,
            destination == 1 ? RecordFullStory::PostRecordDestination::name
                             : RecordFullStory::PostRecordDestination::stories);
}

void UI_LoadStoryPopup::OpenDownloadToDevicePopup() {
  menu_ui::menu::Close(&object());
  menu_ui::menu::Open(m_downloadToDevicePopup.get());
}

void UI_LoadStoryPopup::DeleteStory() {
  // This popup stays open beneath the confirmation; UI_StorySelect::DeleteCurrent closes it once
  // the deletion is done.
  if (m_load) menu_ui::menu::Open(m_load->m_deletePopup.get());
}
