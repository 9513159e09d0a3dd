#pragma once
// A character's face chooser: a tap opens a small menu beside the character with one button
// per face of its catalogue entry; choosing one changes the face at once, and the recorder
// samples it with every frame.
#include <functional>

#include "engine/ui/Ui.h"

class SpawnableAsset;
class HeadEmoteDisplay;
class UI_Emotion;

class UI_EmoteButton : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> m_icon;
  engine::Ref<UI_Emotion> m_UI;
  int m_id = 0;
  void SetEmote();
};

class UI_Emotion : public engine::Component {
 public:
  engine::Template m_emoteUI;        // the menu
  engine::Template m_emoteUIButton;  // one face button (carries UI_EmoteButton); under "Content" when the menu has one
  engine::Ref<engine::SceneObject> m_leftHolder, m_rightHolder;
  engine::Ref<engine::SceneObject> m_emoteHolder;
  engine::Ref<SpawnableAsset> m_asset;
  engine::Ref<HeadEmoteDisplay> head;  // shows the face and its outline
  int m_currentEmote = 0;
  int TESTME = 0;

  // The menu and button templates characters get when their template brings none (the main
  // scene sets them).
  static engine::Template s_defaultMenu, s_defaultButton;
  // Opens the chooser of the character a face display belongs to (installed as the face
  // display's chooser hook): adds the component and its anchors when missing.
  static void OpenFor(HeadEmoteDisplay& face);
  static void InstallChooser();

  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;
  void SpawnUI();
  void ClearUI();
  void SetEmote(int id);
  void SetDefault();
  engine::SceneObject* spawnedUI() const { return m_spawnedUI.get(); }

 private:
  void fitMenu();
  engine::Ref<engine::SceneObject> m_spawnedUI;
  engine::EventId sub_ = 0;
  bool fitted_ = false;
};
