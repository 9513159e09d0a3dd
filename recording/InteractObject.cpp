/*
 * Holds the keyframe list behind each transform channel and the cursor that replays it. Recording
 * clears the list and appends samples in time order; playback resets index, then PlayFrame applies
 * whatever has come due. Damaged entries are stepped over.
 */
#include "recording/InteractObject.h"

#include "recording/SpawnableAsset.h"

InteractObject::InteractObject() : m_sequenceObject(std::make_shared<SequenceObject>()) {
  m_sequenceObject->frames = MakeList<TransformKeyframe>();
}

void InteractObject::SetParent() {
  if (auto* asset = GetComponentInParent<SpawnableAsset>()) m_parent = &asset->object();
}

void InteractObject::prepareToRecordWith(const std::string& label) {
  if (!m_sequenceObject) m_sequenceObject = std::make_shared<SequenceObject>();
  if (!m_sequenceObject->frames) m_sequenceObject->frames = MakeList<TransformKeyframe>();
  // The list is emptied in place, so a pointer handed out earlier by Save sees the new take.
  m_sequenceObject->frames->Clear();
  m_sequenceObject->name = MakeText(label);
  // Each take opens with the pose at time 0.
  RecordFrame(0);
}

void InteractObject::appendKeyframe(float time, engine::Vec3 value) {
  if (!m_sequenceObject) m_sequenceObject = std::make_shared<SequenceObject>();
  if (!m_sequenceObject->frames) m_sequenceObject->frames = MakeList<TransformKeyframe>();
  auto k = std::make_shared<TransformKeyframe>();
  k->time = time;
  k->vector = std::make_shared<SerializableVector3>(value);
  m_sequenceObject->frames->Add(std::move(k));
}

const TransformKeyframe* InteractObject::keyframe(int i) const {
  // Null past the end also tells a channel that blends towards i + 1 that it is at the last
  // keyframe.
  if (i < 0 || i >= keyframeCount()) return nullptr;
  const auto& k = (*m_sequenceObject->frames)[static_cast<size_t>(i)];
  // A damaged file may carry an absent keyframe or vector; such a keyframe is skipped.
  return k && k->vector ? k.get() : nullptr;
}

void InteractObject::prepareToPlayCommon() {
  index = 0;
  PlayFrame(0);
}

void InteractObject::playFrameZeroCommon() {
  // Leaves index alone, unlike prepareToPlayCommon.
  if (keyframeCount() > 0) applyKeyframe(0, 0);
}

void InteractObject::playFrameCommon(float time) {
  const int n = keyframeCount();
  // A slow frame catches up: with keyframes at 0, 0.1 and 0.2, time 0.15 applies the first two and
  // leaves index at 2. Time running backwards applies nothing until index is reset.
  while (index < n) {
    const auto& k = (*m_sequenceObject->frames)[static_cast<size_t>(index)];
    if (k && !(time >= k->time)) break;
    if (keyframe(index)) applyKeyframe(index, time);
    ++index;
  }
}

float InteractObject::endTimeCommon() const {
  const int n = keyframeCount();
  if (n == 0) return 0;
  const auto& k = (*m_sequenceObject->frames)[static_cast<size_t>(n - 1)];
  return k ? k->time : 0;
}
