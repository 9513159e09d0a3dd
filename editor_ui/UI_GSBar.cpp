#include "editor_ui/UI_GSBar.h"

void UI_GSBar::ShowBar() {
  if (auto* p = panelObject()) p->SetActive(true);
  if (!m_isShown) {
    m_isShown = true;
    fire("In");
  }
}

void UI_GSBar::HideBar() {
  // The panel goes first, so hiding is immediate; the trigger only resets its animator.
  if (auto* p = panelObject()) p->SetActive(false);
  if (m_isShown) {
    m_isShown = false;
    fire("Out");
  }
}

void UI_GSBar::ToggleBar() {
  if (m_isShown)
    HideBar();
  else
    ShowBar();
}
