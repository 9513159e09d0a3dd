#include "scene/HeadEmoteDisplay.h"

#include "engine/render/Drawables.h"
#include "recording/SpawnableAsset.h"

std::function<void(HeadEmoteDisplay&)> HeadEmoteDisplay::s_openChooser;

void HeadEmoteDisplay::ShowEmote(int32_t id) {
  auto* asset = object().GetComponentInParent<SpawnableAsset>();
  if (!asset || !asset->m_data) return;
  const auto& pics = asset->m_data->m_emotes;
  // An id the entry does not have (a story from a larger catalogue) keeps the face shown.
  if (id < 0 || id >= static_cast<int32_t>(pics.size())) return;
  current = id;
  shown_ = true;
  if (auto* h = head.get()) h->sprite = pics[static_cast<size_t>(id)];
  const auto& outlines = asset->m_data->m_emoteOutlines;
  if (auto* o = headOutline.get(); o && id < static_cast<int32_t>(outlines.size()))
    o->sprite = outlines[static_cast<size_t>(id)];
}

void HeadEmoteDisplay::SpawnUI() {
  menuOpen = true;
  if (s_openChooser) s_openChooser(*this);
}

void HeadEmoteDisplay::Update() {
  // The catalogue entry arrives after the template is built (Initialise).
  if (!shown_) ShowEmote(current);
}
