/*
 * Fills the background picker with one button per library entry and records the choice. Populate
 * builds the buttons through makeButton. A tap runs AddBackground, which shows the background,
 * stores its id in the current scene and enables the picker's accept button; accepting hides the
 * view and tells the host. All buttons listen to one static event, and this is how picking one
 * deselects the others.
 */
#include "editor_ui/UI_GSBackgroundHandler.h"

#include "diagnostics/Debug.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/UiBuild.h"
#include "menu_ui/InterfaceSounds.h"
#include "menu_ui/UI_SwitchableScreen.h"
#include "recording/RecordSequence.h"
#include "scene/BackgroundManager.h"
#include "story/StoryModel.h"

UI_BackgroundUpdateButton::d_selectionButton UI_BackgroundUpdateButton::e_buttonPressed;

// ---- one background button

void UI_BackgroundUpdateButton::Initialise() {
  if (engine::ui::Image* img = m_image.get()) img->sprite = m_background ? m_background->m_fullImage : nullptr;
  if (engine::ui::Image* b = m_border.get()) b->sprite = m_normal;
  // Initialise may run again on the same button; the id check keeps it at one subscription.
  if (subscription_ == 0) {
    engine::Ref<UI_BackgroundUpdateButton> self(this);
    subscription_ = e_buttonPressed.Add([self] {
      if (UI_BackgroundUpdateButton* b = self.get()) b->Deselect();
    });
  }
}

void UI_BackgroundUpdateButton::OnDestroy() {
  // The event is static and outlives the button, so its listener is taken off here.
  if (subscription_ != 0) e_buttonPressed.Remove(subscription_);
  subscription_ = 0;
}

void UI_BackgroundUpdateButton::AddBackground() {
  if (!m_background) {
    Debug::Log("background button without a background");
    return;
  }
  const int32_t id = m_background->m_id;
  if (BackgroundManager* bg = BackgroundManager::instance()) bg->SetBackground(id, true);
  // The background is already on show at this point; without a current scene the choice is only
  // logged and not stored.
  RecordSequence* rec = RecordSequence::instance();
  if (rec && rec->currentSequence)
    rec->currentSequence->backgroundId = id;
  else
    Debug::Log("background picked without a current scene");
  // The order matters. The flag is set before the event is raised, and this button hears the event
  // as well: its Deselect copies true to the animator while the others copy false. Deselect also
  // puts back every normal border, so the selected one has to be set after the raise.
  isSelected = true;
  e_buttonPressed.Raise();
  if (engine::ui::Image* b = m_border.get(); b && b->sprite) b->sprite = m_selected;
  if (UI_GSBackgroundHandler* p = picker.get())
    if (engine::ui::Button* accept = p->m_acceptAndClose.get()) accept->setInteractable(true);
}

void UI_BackgroundUpdateButton::Deselect() {
  // Writes the animator only when the value differs. The flag is then dropped, so at the next pick
  // this button copies false unless it is the one tapped.
  if (auto* a = GetComponent<engine::Animator>(); a && a->GetBool(kSelected) != isSelected)
    a->SetBool(kSelected, isSelected);
  isSelected = false;
  if (engine::ui::Image* b = m_border.get(); b && b->sprite) b->sprite = m_normal;
}

// ---- the picker

void UI_GSBackgroundHandler::Initialise(UI_GSBackgroundHost* handler) {
  m_handler = handler;
  engine::ui::Button* accept = m_acceptAndClose.get();
  if (!accept) {
    Debug::Log("background picker has no accept button");
    return;
  }
  // The click listener is added once, while the accept button is disabled again at every call,
  // until a background is tapped.
  if (!hasInitialisedButtons) {
    hasInitialisedButtons = true;
    engine::Ref<UI_GSBackgroundHandler> self(this);
    acceptId_ = accept->onClick.Add([self] {
      if (UI_GSBackgroundHandler* h = self.get()) h->HideAndShowEdit();
    });
  }
  accept->setInteractable(false);
}

void UI_GSBackgroundHandler::OnDestroy() {
  ClearList();
  if (engine::ui::Button* accept = m_acceptAndClose.get(); accept && acceptId_) accept->onClick.Remove(acceptId_);
}

void UI_GSBackgroundHandler::Populate() {
  if (m_handler) m_handler->HideBottomBar();
  if (engine::SceneObject* v = m_view.get()) {
    if (auto* s = v->GetComponent<UI_SwitchableScreen>())
      s->Open();
    else
      v->SetActive(true);
  }
  // Removes the buttons of an earlier visit, so opening the picker again does not list each
  // background twice.
  ClearList();
  m_buttons.emplace();
  if (!m_library) {
    Debug::Log("background picker has no library");
    return;
  }
  for (const auto& bg : m_library->m_lib) makeButton(bg);
}

UI_BackgroundUpdateButton* UI_GSBackgroundHandler::makeButton(const BackgroundPtr& dat) {
  if (!m_button) {
    Debug::Log("background picker has no button template");
    return nullptr;
  }
  engine::SceneObject* copy = engine::Engine::Get().Instantiate(m_button, m_holder.get());
  if (!copy) return nullptr;
  // SpawnButton can add a button before Populate has made the list.
  if (!m_buttons) m_buttons.emplace();
  // Stored before the component check, so ClearList also destroys a copy whose template lacks the
  // button component.
  m_buttons->emplace_back(copy);
  auto* b = copy->GetComponent<UI_BackgroundUpdateButton>();
  if (!b) {
    Debug::Log("background button template lacks its button component");
    return nullptr;
  }
  b->m_background = dat;
  b->picker = this;
  // Called last because Initialise reads m_background for the picture.
  b->Initialise();
  return b;
}

void UI_GSBackgroundHandler::SpawnButton(const BackgroundPtr& dat) { makeButton(dat); }

void UI_GSBackgroundHandler::ClearList() {
  if (!m_buttons) return;
  // Entries whose object is already gone are skipped; afterwards the list is absent, not just
  // empty.
  for (auto& o : *m_buttons)
    if (o) engine::Engine::Get().Destroy(o.get());
  m_buttons.reset();
}

void UI_GSBackgroundHandler::Hide() {
  engine::SceneObject* v = m_view.get();
  if (!v) return;
  if (auto* s = v->GetComponent<UI_SwitchableScreen>())
    s->Close();
  else
    v->SetActive(false);
}

void UI_GSBackgroundHandler::HideAndShowEdit() {
  Hide();
  if (m_handler) m_handler->BackgroundAccepted();
}

engine::Template UI_GSBackgroundHandler::DefaultButtonTemplate(engine::SpritePtr normal, engine::SpritePtr selected,
                                                               engine::Vec2 size) {
  // The sprites and the size are captured by value because the builder runs later, whenever the
  // template is instantiated.
  return {"bg_button", [normal, selected, size](engine::SceneObject& root) {
            using namespace engine;
            auto* rt = root.AddComponent<ui::RectTransform>();
            rt->sizeDelta = size;
            auto* border = root.AddComponent<ui::Image>();
            border->sprite = normal;
            border->type = ui::Image::Type::Sliced;
            auto* button = root.AddComponent<ui::Button>();
            root.AddComponent<Animator>(AnimatorControllers::Get("bg_button"));
            SceneObject* pic = ui::Build::Stretched(&root, "Picture", {12, 12}, {12, 12});
            auto* picture = pic->AddComponent<ui::Image>();
            // The picture covers most of the button; with raycasts off, taps on it reach the
            // button on the root.
            picture->raycastTarget = false;
            picture->preserveAspect = true;
            auto* b = root.AddComponent<UI_BackgroundUpdateButton>();
            b->m_image = picture;
            b->m_border = border;
            b->m_normal = normal;
            b->m_selected = selected;
            Ref<UI_BackgroundUpdateButton> self(b);
            button->onClick.Add([self] {
              if (UI_BackgroundUpdateButton* x = self.get()) x->AddBackground();
            });
            menu_ui::sounds::GiveClickSound(root);
          }};
}
