#pragma once
// The progress bar of a recording: fills over the scene's time limit and shows the recording
// border and icons while the record step or a recording is on.
#include "engine/ui/Ui.h"

class UI_GameScreenHandler;

class UI_GSRecordingLine : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> m_image;
  engine::Ref<engine::SceneObject> m_recordingBorder, m_recordingIcon, m_voiceIcon;
  // The line itself (defaults to this object's first child when unset).
  engine::Ref<engine::SceneObject> line;

  void Initialise(UI_GameScreenHandler* handler);
  void SetPercentage(float percentage);
  void Begin();
  void ShowLine();
  void Stop();
  float fill() const { return m_image ? m_image->fillAmount : 0; }

 private:
  void show(engine::SceneObject* o, bool on) const {
    if (o) o->SetActive(on);
  }
  void bottomIcon(bool on) const;
  engine::Ref<UI_GameScreenHandler> m_handler;
};
