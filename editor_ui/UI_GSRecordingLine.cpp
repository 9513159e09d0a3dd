/*
 * Drives the recording progress line and its border and icons. ShowLine shows the empty line and
 * border alone; Begin adds the icons and switches on the bottom bar's recording mark through the
 * handler, and Stop undoes both. Initialise stores that handler, so it has to run before Begin for
 * the bottom bar to follow.
 */
#include "editor_ui/UI_GSRecordingLine.h"

#include <algorithm>

#include "editor_ui/UI_GSBottomBar.h"
#include "editor_ui/UI_GameScreenHandler.h"

void UI_GSRecordingLine::Initialise(UI_GameScreenHandler* handler) {
  m_handler = handler;
  SetPercentage(0);
  show(m_recordingBorder.get(), false);
  show(line.get(), false);
  show(m_recordingIcon.get(), false);
  show(m_voiceIcon.get(), false);
}

// Takes a fraction, not 0 to 100: 0.5 fills half, and 1.2 is held at 1.
void UI_GSRecordingLine::SetPercentage(float p) {
  if (m_image) m_image->fillAmount = std::clamp(p, 0.0f, 1.0f);
}

void UI_GSRecordingLine::bottomIcon(bool on) const {
  if (m_handler && m_handler->m_bottomBarHandler) m_handler->m_bottomBarHandler->ToggleRecording(on);
}

void UI_GSRecordingLine::ShowLine() {
  show(line.get(), true);
  SetPercentage(0);
  show(m_recordingBorder.get(), true);
}

void UI_GSRecordingLine::Begin() {
  show(line.get(), true);
  bottomIcon(true);
  SetPercentage(0);
  show(m_recordingBorder.get(), true);
  show(m_recordingIcon.get(), true);
  show(m_voiceIcon.get(), true);
}

void UI_GSRecordingLine::Stop() {
  SetPercentage(0);
  show(line.get(), false);
  show(m_recordingBorder.get(), false);
  bottomIcon(false);
  show(m_recordingIcon.get(), false);
  show(m_voiceIcon.get(), false);
}
