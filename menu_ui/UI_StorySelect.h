#pragma once
// My Stories: one button per stored story (name and preview picture), new-story buttons
// for the free slots, the story action popup and deletion through a confirmation popup.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "menu_ui/MenuLinks.h"
#include "recording/RecordFullStory.h"
#include "story/StoryModel.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui
class StoryDataManager;
class UI_IntroScreen;
class UI_LoadStoryPopup;

class UI_StorySelect : public MenuScreen {
 public:
  engine::Template m_storyButton, m_newButton;
  engine::Ref<engine::SceneObject> m_storyHolder;
  std::unique_ptr<StoryDataManager> m_manager;
  std::vector<engine::Ref<engine::SceneObject>> m_buttons;
  std::string m_path;
  engine::Ref<UI_LoadStoryPopup> m_popup;
  engine::Ref<engine::SceneObject> m_deletePopup;
  engine::Ref<UI_IntroScreen> m_intro;

  UI_StorySelect();
  ~UI_StorySelect() override;

  void OnEnable() override;
  void Initialise() override;
  void SetPath(const std::string& path);
  void DeleteCurrent();
  void NewStory();
  void LoadGame();
  void GoToGameScreen(bool transitions);
};

class UI_StorySelectButton : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> m_butt, m_delete;
  engine::Ref<engine::ui::Text> m_title;
  engine::Ref<engine::ui::Image> m_bg;
  std::shared_ptr<StoryMetadata> m_storyMetadata;
  std::string m_path;
  engine::Ref<UI_StorySelect> m_screen;

  // The story's file does not load: the button says so and offers only deletion.
  bool m_damaged = false;

  void Initialise(std::shared_ptr<StoryMetadata> storyMetadata, UI_StorySelect* screen, const std::string& path);
  void DoLoad();
  void DeleteCurrent();
  void MarkDamaged();

  static constexpr const char* kDamagedTextKey = "MyStories_Damaged";
};

class UI_StoryNewButton : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> m_button;
  void Initialise(UI_StorySelect* select);
};

class UI_LoadStoryPopup : public MenuScreen {
 public:
  engine::Ref<engine::ui::Button> m_download, m_play, m_edit, m_delete;
  engine::Ref<UI_StorySelect> m_load;
  engine::Ref<engine::SceneObject> m_downloadToDevicePopup;

  void Start() override;
  void OpenEdit();
  void PlayStory(bool records, bool namesStory, RecordFullStory::PostRecordDestination destination);
  void StartPlayStory(bool records, bool namesStory, int destination);
  void OpenDownloadToDevicePopup();
  void DeleteStory();

 private:
  bool wired_ = false;
};

// The name as the current language shows it: upper case, and shaped right to left where it
// holds Arabic letters.
std::string StoryTitleFor(const std::string& name);
