#pragma once
// The editor's background step: one button per background of the library and an accept
// button that becomes usable once a background was tapped. A tap shows the background at
// once (with its music) and stores its id in the current scene.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "menu_ui/SmallWidgets.h"
#include "scene/BackgroundData.h"

class UI_GSBackgroundHandler;

// What the picker asks of the editor screen (UI_GameScreenHandler implements it).
class UI_GSBackgroundHost {
 public:
  virtual ~UI_GSBackgroundHost() = default;
  // Populate: the bottom asset bar goes while backgrounds are picked.
  virtual void HideBottomBar() = 0;
  // Accept: the editor's phase becomes `objects` and the edit screen is shown.
  virtual void BackgroundAccepted() = 0;
};

class UI_BackgroundUpdateButton : public UI_ListedButton {
 public:
  using d_selectionButton = engine::Event<>;
  // Raised when a background is picked; every background button deselects on it.
  static d_selectionButton e_buttonPressed;
  static constexpr const char* kSelected = "Selected";

  BackgroundPtr m_background;
  engine::Ref<engine::ui::Image> m_image;
  engine::Ref<engine::ui::Image> m_border;
  engine::SpritePtr m_normal;
  engine::SpritePtr m_selected;
  // The picker whose accept button a tap enables (set when the picker makes the button).
  engine::Ref<UI_GSBackgroundHandler> picker;

  void Initialise() override;
  void AddBackground();
  void Deselect();
  void OnDestroy() override;

  bool selectedFlag() const { return isSelected; }

 private:
  bool isSelected = false;
  engine::EventId subscription_ = 0;
};

class UI_GSBackgroundHandler : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> m_view;
  engine::Template m_button;  // a background button (carries UI_BackgroundUpdateButton)
  engine::Ref<engine::ui::Button> m_acceptAndClose;
  engine::Ref<engine::SceneObject> m_holder;
  std::shared_ptr<const BackgroundLibrary> m_library;
  std::optional<std::vector<engine::Ref<engine::SceneObject>>> m_buttons;

  void Initialise(UI_GSBackgroundHost* handler);
  void Populate();
  void ClearList();
  void Hide();
  void HideAndShowEdit();
  void SpawnButton(const BackgroundPtr& dat);

  void OnDestroy() override;

  // A background button as the editor screen lays it out: border image with the button and
  // the animator of assets/anim/bg_button.json, the picture inside ("Picture"), wired to
  // AddBackground.
  static engine::Template DefaultButtonTemplate(engine::SpritePtr normal, engine::SpritePtr selected,
                                                engine::Vec2 size = {300, 170});

 private:
  UI_BackgroundUpdateButton* makeButton(const BackgroundPtr& dat);
  UI_GSBackgroundHost* m_handler = nullptr;
  bool hasInitialisedButtons = false;
  engine::EventId acceptId_ = 0;
};
