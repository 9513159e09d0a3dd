#pragma once
// The editor's asset bar: a scrolling row of asset buttons with filter tabs, the complete
// button and the bin. A tap on a button spawns its asset; pulling a button up out of the bar
// drags a copy into the scene and spawns the asset where it is let go.
#include <memory>
#include <optional>
#include <vector>

#include "editor_ui/UI_GSBar.h"
#include "engine/ui/Ui.h"
#include "menu_ui/SmallWidgets.h"
#include "scene/AssetInfo.h"

class UI_GameScreenHandler;
class UI_GSBottomBar;
class MoveBoundary;
enum class LoadType : int;

class UI_AssetAddButton : public UI_ListedButton,
                          public engine::ui::IPointerDownHandler,
                          public engine::ui::IPointerExitHandler {
 public:
  engine::Ref<engine::ui::Button> m_button;
  std::shared_ptr<SceneAssetObject> m_object;
  engine::Ref<engine::ui::ScrollRect> m_scroll;
  engine::Ref<engine::ui::Image> m_iconSlot;
  // What the dragged copy is made from (the bar's button template) and where it goes.
  engine::Template dragTemplate;
  engine::Ref<engine::SceneObject> dragParent;

  void Initialise() override;
  void CheckValidity();
  // Usable: interactable with a white icon; otherwise not, and grey.
  void SetUsable(bool ok);
  void SpawnItem();
  void SpawnItem(engine::Vec3 startpos);
  void DestroyDragable();
  void OnPointerDown(engine::ui::PointerEventData& e) override;
  void OnPointerExit(engine::ui::PointerEventData& e) override;
  void Update() override;
  void OnDestroy() override;

  engine::SceneObject* draggable() const { return m_draggable.get(); }
  bool usable() const { return usable_; }
  // The last spawned object (tests).
  engine::Ref<engine::SceneObject> lastSpawned;

 private:
  void SpawnDraggable();
  float buttonTopScreenY();
  void setScrollBlocked(bool blocked);
  void placeDraggable(engine::Vec3 world);
  engine::Ref<engine::SceneObject> m_draggable;
  engine::Vec3 dragWorld_{};
  bool pointerIsDown = false;
  bool isDragging = false;
  bool hasSpawned = false;
  bool usable_ = true;
  float bottomBoundaryHeight = 0;
  engine::Vec3 m_scale{1, 1, 1};
  engine::Ref<MoveBoundary> m_boundaryCanvas;
  engine::EventId spawnSub_ = 0, despawnSub_ = 0, clickSub_ = 0;
  bool initialised_ = false;
};

class UI_GSBinDragHandler : public engine::Component, public engine::ui::IPointerEnterHandler {
 public:
  static constexpr const char* kIsBig = "isBig";
  engine::Ref<engine::ui::Image> m_bg;
  engine::Ref<engine::Animator> m_anim;
  void OnEnable() override;
  void OnPointerEnter(engine::ui::PointerEventData& e) override;
  void SetBin(bool bin);

 private:
  engine::Color color_{};
};

class AssetBarScaleElement : public engine::Component {
 public:
  float minScale = 0.15f;
  void scale(engine::Vec3 leftPosition, engine::Vec3 rightPosition, float scaleModifier);
};

class AssetBarScaler : public engine::Component {
 public:
  float scaleModifier = 0.3f;
  engine::Ref<engine::SceneObject> leftPosition, rightPosition;
  engine::Ref<UI_GSBottomBar> m_bar;
  std::vector<engine::Ref<engine::SceneObject>> scaled;
  void scaleAllAssets();
};

class UI_GSBottomBar : public UI_GSBar {
 public:
  engine::Ref<engine::ui::Button> m_binButton;
  engine::Ref<engine::ui::Button> m_filterButton, m_completeButton;
  engine::Ref<engine::ui::CanvasGroup> m_bar;
  engine::Ref<engine::SceneObject> m_recordingIcon;
  engine::Ref<engine::Animator> m_filterPopup;
  engine::Ref<engine::ui::ScrollRect> m_bottomScroll;
  engine::Template m_buttonTemplate;
  engine::Ref<engine::SceneObject> m_holder;
  std::optional<std::vector<engine::Ref<engine::SceneObject>>> m_spawnedItems;
  LoadType m_loadType{};
  engine::Ref<UI_GameScreenHandler> m_handler;
  engine::RoutineHandle populateAnim;
  engine::Ref<engine::ui::Image> m_props, m_characters, m_effects, m_backgrounds;
  engine::Color m_unselectedColor{0.6f, 0.6f, 0.6f, 1};
  engine::SpritePtr m_propsSprite, m_charactersSprite, m_effectsSprite, m_backgroundsSprite;
  engine::SpritePtr m_propsSpriteActive, m_charactersSpriteActive, m_effectsSpriteActive, m_backgroundsSpriteActive;

  void Start() override;
  void Update() override;
  void Initialise(UI_GameScreenHandler* handler, LoadType type);
  void Populate(const std::vector<std::shared_ptr<SceneAssetObject>>& list);
  void ClearList();
  void Filter(int type);
  void ShowFilterMenu();
  void AnimFilterOut();
  void AnimFilterIn();
  void HighlightAsset(int type);
  std::vector<std::shared_ptr<SceneAssetObject>> GetAssetsOfType(assetType type) const;
  void ToggleCompleteButton(bool b);
  void ToggleBin(bool b);
  void ToggleFilter(bool b);
  void ToggleAssetList(bool b);
  void ToggleRecording(bool b);
  void ToggleBar(bool b);
  void SetBinAnim(bool b);
  void DeleteAsset();
  void UpdateCompleteButton();
  void CheckNewSceneButtonValidity() {}
  void EditButton();
  void DeleteScene();
  void ShareButton();
  bool filterShown() const { return m_filterShown; }
  // The asset buttons in the bar, in order (tests, benchmarks).
  std::vector<UI_AssetAddButton*> Buttons() const;
  // Every button whose asset is not a character (the tutorial's first steps lock them).
  void SetNonCharactersUsable(bool on);

 private:
  engine::Routine SpawnList(std::vector<std::shared_ptr<SceneAssetObject>> list);
  void newGameSettings();
  bool m_filterShown = false;
  bool hasInitialisedButtons = false;
};
