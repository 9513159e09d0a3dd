#include "localisation/LocalisedLayout.h"

#include <vector>

using engine::ui::TextAnchor;

void ReverseChildren(engine::Transform& parent) {
  std::vector<engine::Transform*> kids;
  kids.reserve(static_cast<size_t>(parent.childCount()));
  for (int i = 0; i < parent.childCount(); ++i) kids.push_back(parent.GetChild(i));
  const int n = static_cast<int>(kids.size());
  for (int k = 0; k < n; ++k) kids[n - 1 - k]->SetSiblingIndex(k);
}

engine::Routine ReverseChildrenWhenSettled(engine::Transform* watched, engine::Transform* target) {
  int count = watched->childCount();
  int frames = 0;
  co_await engine::EndOfFrame();
  while (true) {
    ++frames;
    if (frames <= 10) {
      co_await engine::EndOfFrame();
      continue;
    }
    if (watched->childCount() == count) {
      co_await engine::EndOfFrame();
      break;
    }
    count = watched->childCount();
    frames = 0;
    co_await engine::EndOfFrame();
  }
  ReverseChildren(*target);
}

void LocalisedLayoutGroup::OnEnable() {
  if (!m_group) m_group = GetComponent<engine::ui::LayoutGroup>();
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { Invert(); });
  if (m_group) m_currentAlignment = m_group->childAlignment;
}

void LocalisedLayoutGroup::OnDisable() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void LocalisedLayoutGroup::Invert() {
  bool arabic = LocalisationManager::CurrentLanguage() == LanguageId::Arabic;
  if (arabic && !m_isInverted) {
    InvertScroll();
    m_isInverted = true;
  } else if (!arabic && m_isInverted) {
    InvertScroll();
    m_isInverted = false;
  }
}

void LocalisedLayoutGroup::InvertScroll() {
  engine::ui::LayoutGroup* g = m_group.get();
  if (!g) return;
  g->childAlignment = m_isInverted ? m_currentAlignment : TextAnchor::UpperRight;
  if (dynamic_cast<engine::ui::HorizontalLayoutGroup*>(g)) {
    StopAllRoutines();
    StartRoutine(DoInvert());
  }
}

engine::Routine LocalisedLayoutGroup::DoInvert() {
  return ReverseChildrenWhenSettled(&transform(), m_group ? &m_group->transform() : &transform());
}

void LocalisedScrollview::OnEnable() {
  if (!m_scroll) m_scroll = GetComponent<engine::ui::ScrollRect>();
  if (LocalisationManager::CurrentLanguage() == LanguageId::Arabic) InvertScroll();
}

void LocalisedScrollview::InvertScroll() {
  if (!m_scroll || !m_scroll->content) return;
  StopAllRoutines();
  StartRoutine(DoInvert());
}

engine::Routine LocalisedScrollview::DoInvert() {
  engine::Ref<engine::ui::ScrollRect> scroll = m_scroll;
  engine::Transform* content = &scroll->content->transform();
  engine::RoutineHandle settle = StartRoutine(ReverseChildrenWhenSettled(&transform(), content));
  co_await settle;
  if (scroll) scroll->setHorizontalNormalizedPosition(1.0f);
}
