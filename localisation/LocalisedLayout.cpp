/*
 * Mirrors interface elements for Arabic and, for hand-placed objects and layout groups, restores
 * them when the language changes again. Those two listen to e_languageApplied and keep a flag for
 * their present state, so a repeated announcement changes nothing. Reversing the order of children
 * is left to a routine that waits until their number settles, as children may still be being
 * added. The scroll view has no listener and looks at the language only in OnEnable().
 */
#include "localisation/LocalisedLayout.h"

#include <vector>

using engine::ui::TextAnchor;

TextAnchor MirroredAnchor(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft: return TextAnchor::UpperRight;
    case TextAnchor::UpperRight: return TextAnchor::UpperLeft;
    case TextAnchor::MiddleLeft: return TextAnchor::MiddleRight;
    case TextAnchor::MiddleRight: return TextAnchor::MiddleLeft;
    case TextAnchor::LowerLeft: return TextAnchor::LowerRight;
    case TextAnchor::LowerRight: return TextAnchor::LowerLeft;
    default: return a;
  }
}

void LocalisedMirror::OnEnable() {
  if (!listener_) listener_ = LocalisationManager::e_languageApplied.Add([this] { ApplyLanguage(); });
  ApplyLanguage();
}

void LocalisedMirror::OnDestroy() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void LocalisedMirror::ApplyLanguage() {
  bool arabic = LocalisationManager::CurrentLanguage() == LanguageId::Arabic;
  // Negating x is its own inverse, so it must run once per real change: 120 becomes -120, and a
  // second Arabic announcement without this check would bring back 120.
  if (arabic == m_isMirrored) return;
  m_isMirrored = arabic;
  for (auto& r : m_mirrored) {
    if (!r) continue;
    auto& rt = engine::ui::RectOf(*r);
    rt.anchoredPosition.x = -rt.anchoredPosition.x;
  }
}

void ReverseChildren(engine::Transform& parent) {
  std::vector<engine::Transform*> kids;
  kids.reserve(static_cast<size_t>(parent.childCount()));
  // The pointers are collected first because SetSiblingIndex() shifts the children while the loop
  // runs. With A, B, C the steps give C A B, then C B A, and the last one changes nothing.
  for (int i = 0; i < parent.childCount(); ++i) kids.push_back(parent.GetChild(i));
  const int n = static_cast<int>(kids.size());
  for (int k = 0; k < n; ++k) kids[n - 1 - k]->SetSiblingIndex(k);
}

// Both pointers are raw and held across frames, so the two objects must outlive the routine.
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
    // Reached on the 11th pass. If 4 children have become 6, then 6 is the new reference and the
    // ten-frame wait starts over.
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
  // The authored alignment is the one to come back to; a mirrored group keeps its record.
  if (m_group && !m_isInverted) m_currentAlignment = m_group->childAlignment;
  // A reversal cut short by hiding the group is taken up again.
  if (reversePending_) {
    // Stopping first keeps two reversals from running and undoing each other. If the language
    // changed back while the group was hidden, the Invert() below cancels this restarted one
    // through reversePending_.
    StopAllRoutines();
    StartRoutine(DoInvert());
  }
  // A group that was hidden while the language changed follows when it is shown again.
  Invert();
}

void LocalisedLayoutGroup::OnDisable() {
  if (listener_) LocalisationManager::e_languageApplied.Remove(listener_);
  listener_ = 0;
}

void LocalisedLayoutGroup::Invert() {
  bool arabic = LocalisationManager::CurrentLanguage() == LanguageId::Arabic;
  if (arabic && !m_isInverted) {
    // InvertScroll() reads m_isInverted as the state being left, so the flag may change only after
    // the call.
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
  // Going into Arabic sets UpperRight whatever was authored; going back restores the recorded
  // alignment.
  g->childAlignment = m_isInverted ? m_currentAlignment : TextAnchor::UpperRight;
  // A grid fills its rows from the right instead; its children keep their order.
  if (auto* grid = dynamic_cast<engine::ui::GridLayoutGroup*>(g)) {
    using Corner = engine::ui::GridLayoutGroup::Corner;
    auto flip = [](Corner c) {
      switch (c) {
        case Corner::UpperLeft: return Corner::UpperRight;
        case Corner::UpperRight: return Corner::UpperLeft;
        case Corner::LowerLeft: return Corner::LowerRight;
        default: return Corner::LowerLeft;
      }
    };
    // The flip is its own inverse, so the same call serves both directions. Unlike other groups, a
    // grid keeps its vertical alignment in Arabic: LowerLeft becomes LowerRight, not UpperRight.
    grid->startCorner = flip(grid->startCorner);
    if (!m_isInverted) g->childAlignment = MirroredAnchor(m_currentAlignment);
  }
  if (dynamic_cast<engine::ui::HorizontalLayoutGroup*>(g)) {
    StopAllRoutines();
    // A reversal still waiting and this one cancel out: the children are in order already.
    if (reversePending_) {
      reversePending_ = false;
      return;
    }
    reversePending_ = true;
    // On an inactive group only the flag is set, and OnEnable() starts the reversal later.
    if (isActiveAndEnabled()) StartRoutine(DoInvert());
  }
}

engine::Routine LocalisedLayoutGroup::DoInvert() {
  engine::RoutineHandle settle =
      StartRoutine(ReverseChildrenWhenSettled(&transform(), m_group ? &m_group->transform() : &transform()));
  co_await settle;
  // Cleared only once the children are reversed, so an interrupted routine leaves the flag set for
  // OnEnable() to act on.
  reversePending_ = false;
}

void LocalisedScrollview::OnEnable() {
  if (!m_scroll) m_scroll = GetComponent<engine::ui::ScrollRect>();
  if (LocalisationManager::CurrentLanguage() == LanguageId::Arabic) InvertScroll();
}

void LocalisedScrollview::InvertScroll() {
  // DoInvert() uses the scroll view and its content unchecked at its start and relies on this
  // test.
  if (!m_scroll || !m_scroll->content) return;
  StopAllRoutines();
  StartRoutine(DoInvert());
}

engine::Routine LocalisedScrollview::DoInvert() {
  engine::Ref<engine::ui::ScrollRect> scroll = m_scroll;
  engine::Transform* content = &scroll->content->transform();
  engine::RoutineHandle settle = StartRoutine(ReverseChildrenWhenSettled(&transform(), content));
  co_await settle;
  // The scroll view may have gone during the wait, hence the second check. The position is set
  // after the reversal because the first child now stands last, at the far end of the range.
  if (scroll) scroll->setHorizontalNormalizedPosition(1.0f);
}
