/*
 * Opens a face menu beside a character and applies the face that is picked. The chooser hook of
 * HeadEmoteDisplay leads to OpenFor, which completes the character's UI_Emotion and calls SpawnUI
 * to build one button per face. A click runs UI_EmoteButton::SetEmote, which passes its index to
 * UI_Emotion::SetEmote and so to the face display. Meanwhile Update sizes the menu once, picks its
 * side and keeps it upright, and the pointer's end-of-holding event removes it.
 */
#include "editor_ui/UI_Emotion.h"

#include "editor_ui/UI_GameScreenHandler.h"
#include "engine/core/Engine.h"
#include "input/Pointer.h"
#include "recording/SpawnableAsset.h"
#include "scene/HeadEmoteDisplay.h"
#include "scene/ObjectUtils.h"

engine::Template UI_Emotion::s_defaultMenu, UI_Emotion::s_defaultButton;

namespace {
constexpr float kAnchorOffset = 1.6f;  // world units beside the character
}

void UI_Emotion::InstallChooser() {
  HeadEmoteDisplay::s_openChooser = [](HeadEmoteDisplay& face) { OpenFor(face); };
}

void UI_Emotion::OpenFor(HeadEmoteDisplay& face) {
  auto* asset = face.object().GetComponentInParent<SpawnableAsset>();
  // A face with no SpawnableAsset above it has no catalogue entry to take faces from, so no menu
  // opens.
  if (!asset) return;
  engine::SceneObject& root = asset->object();
  UI_Emotion* e = root.GetComponent<UI_Emotion>();
  if (!e) {
    e = root.AddComponent<UI_Emotion>();
    e->head = &face;
    e->m_currentEmote = face.current;
  }
  if (!e->head) e->head = &face;
  // Defaults fill only what is empty, so templates set on the character itself win.
  if (!e->m_emoteUI) e->m_emoteUI = s_defaultMenu;
  if (!e->m_emoteUIButton) e->m_emoteUIButton = s_defaultButton;
  if (!e->m_emoteHolder) {
    engine::SceneObject* up = engine::Engine::Get().CreateObject("EmoteHolder", &root);
    up->transform().setLocalPosition({0, 0, 0});
    e->m_emoteHolder = up;
  }
  auto anchor = [&](const char* name, float x) {
    engine::SceneObject* a = engine::Engine::Get().CreateObject(name, e->m_emoteHolder.get());
    a->transform().setLocalPosition({x, 0.4f, -0.5f});
    return a;
  };
  if (!e->m_leftHolder) e->m_leftHolder = anchor("LeftHolder", -kAnchorOffset);
  if (!e->m_rightHolder) e->m_rightHolder = anchor("RightHolder", kAnchorOffset);
  e->SpawnUI();
}

void UI_Emotion::OnEnable() {
  m_asset = GetComponent<SpawnableAsset>();
  if (!sub_) sub_ = Pointer::e_endholding.Add([this] { ClearUI(); });
}

void UI_Emotion::OnDestroy() {
  Pointer::e_endholding.Remove(sub_);
  sub_ = 0;
  ClearUI();
}

void UI_Emotion::SpawnUI() {
  if (!m_asset) m_asset = GetComponent<SpawnableAsset>();
  // With fewer than two faces there is nothing to choose, so one face opens no menu.
  if (!m_asset || !m_asset->m_data || m_asset->m_data->m_emotes.size() < 2) return;
  if (auto& s = UI_GameScreenHandler::s_services; s.endTutorialStep) s.endTutorialStep("intTutSelectEmote");
  if (!m_emoteUI || !m_leftHolder) return;
  // Removes a menu that is still open, so a second tap replaces it instead of stacking another.
  ClearUI();
  engine::SceneObject* menu = ObjectUtils::SpawnAndParentUI(m_emoteUI, *m_leftHolder);
  if (!menu) return;
  menu->transform().setLocalPosition({0, 0, 0});
  m_spawnedUI = menu;
  // Makes the next Update measure the new menu, after its buttons have been added.
  fitted_ = false;
  engine::SceneObject* content = menu;
  if (engine::Transform* c = menu->transform().Find("Content")) content = &c->object();
  const auto& faces = m_asset->m_data->m_emotes;
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!m_emoteUIButton) break;
    engine::SceneObject* b = engine::Engine::Get().Instantiate(m_emoteUIButton, content);
    if (!b) continue;
    if (auto* eb = b->GetComponent<UI_EmoteButton>()) {
      eb->m_UI = this;
      // The button's id is the face's index in m_emotes, the same index SetEmote checks and shows.
      eb->m_id = static_cast<int>(i);
      if (eb->m_icon) eb->m_icon->sprite = faces[i];
      if (auto* btn = b->GetComponent<engine::ui::Button>()) {
        // The click goes through a reference, so it does nothing if the button component is gone
        // by then.
        engine::Ref<UI_EmoteButton> ref(eb);
        btn->onClick.Add([ref] {
          if (ref) ref->SetEmote();
        });
      }
    }
  }
}

void UI_Emotion::Update() {
  fitMenu();
  if (m_spawnedUI) {
    // The menu sits on the side facing the middle of the world: a character at x = 2 uses the left
    // holder, one at x = -2 the right. The child count check means it is moved only when that
    // holder is empty, not every frame.
    engine::SceneObject* side = transform().position().x > 0 ? m_leftHolder.get() : m_rightHolder.get();
    if (side && side->transform().childCount() == 0) {
      m_spawnedUI->transform().SetParent(&side->transform(), false);
      m_spawnedUI->transform().setLocalPosition({0, 0, 0});
    }
  }
  // Resets the holder's rotation each frame so the menu stays upright when the character turns.
  if (m_emoteHolder) m_emoteHolder->transform().setRotation(engine::Quat{});
}

// The card grows with the number of faces (the layout stacks the buttons).
void UI_Emotion::fitMenu() {
  if (!m_spawnedUI || fitted_) return;
  // Set before the lookups, so a menu without "Content" or "Card" is tried once and then left at
  // its own size.
  fitted_ = true;
  engine::Transform* content = m_spawnedUI->transform().Find("Content");
  engine::Transform* card = m_spawnedUI->transform().Find("Card");
  if (!content || !card) return;
  auto* layout = content->object().GetComponent<engine::ui::VerticalLayoutGroup>();
  // Padding of 10 and 10, three buttons of 80 and spacing of 5 give 20 + 240 + 10, and the fixed
  // 20 added below makes 290.
  float h = layout ? layout->padding.top + layout->padding.bottom : 0;
  const int n = content->childCount();
  for (int i = 0; i < n; ++i)
    if (auto* rt = content->GetChild(i)->object().GetComponent<engine::ui::RectTransform>()) h += rt->sizeDelta.y;
  if (layout && n > 1) h += layout->spacing * static_cast<float>(n - 1);
  h += 20;
  for (engine::Transform* t : {&m_spawnedUI->transform(), card, content})
    if (auto* rt = t->object().GetComponent<engine::ui::RectTransform>()) rt->sizeDelta.y = h;
}

// May be called with no menu open; it still tells the face display that its menu is closed.
void UI_Emotion::ClearUI() {
  if (m_spawnedUI) engine::Engine::Get().Destroy(m_spawnedUI.get());
  m_spawnedUI.reset();
  if (head) head->menuOpen = false;
}

void UI_Emotion::SetEmote(int id) {
  if (!m_asset) m_asset = GetComponent<SpawnableAsset>();
  if (!m_asset || !m_asset->m_data) return;
  const auto& faces = m_asset->m_data->m_emotes;
  // An id outside the list leaves the face as it is.
  if (faces.empty() || id < 0 || id >= static_cast<int>(faces.size())) return;
  if (head) head->ShowEmote(id);
}

void UI_Emotion::SetDefault() { SetEmote(TESTME); }

void UI_EmoteButton::SetEmote() {
  UI_Emotion* ui = m_UI.get();
  if (!ui) return;
  ui->SetEmote(m_id);
  if (Pointer* p = Pointer::instance()) p->CancelEmoteUI();
  ui->m_currentEmote = m_id;
}
