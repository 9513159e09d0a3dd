#pragma once
// A transform channel: one property of an asset that the child changes by touch and that
// is recorded and replayed as a list of keyframes.
#include <cstdint>
#include <memory>

#include "engine/core/Object.h"
#include "story/StoryModel.h"

class InteractObject : public engine::Component {
 public:
  InteractObject();

  // The object the channel moves: the asset's root.
  engine::Ref<engine::SceneObject> m_parent;
  int32_t m_id = 0;
  int32_t index = 0;
  std::shared_ptr<SequenceObject> m_sequenceObject;

  virtual void PrepareToRecord() {}
  virtual void RecordFrame(float /*time*/) {}
  virtual void Playback() {}
  virtual void PrepareToPlay() {}
  virtual void PlayFrameZero() {}
  virtual void PlayFrame(float /*time*/) {}
  virtual float GetEndTime() { return 0; }
  virtual std::shared_ptr<SequenceObject> Save() { return nullptr; }

  // m_parent := the object of the nearest spawnable asset at or above this channel.
  void SetParent();

  engine::SceneObject* parentObject() const { return m_parent.get(); }
  int keyframeCount() const {
    return m_sequenceObject && m_sequenceObject->frames ? m_sequenceObject->frames->Count() : 0;
  }

 protected:
  // The parts every kind shares; the kind supplies the sample, the label and how a
  // keyframe is applied.
  void prepareToRecordWith(const std::string& label);
  void appendKeyframe(float time, engine::Vec3 value);
  void prepareToPlayCommon();
  void playFrameZeroCommon();
  void playFrameCommon(float time);
  float endTimeCommon() const;
  virtual void applyKeyframe(int i, float time) {
    (void)i;
    (void)time;
  }
  const TransformKeyframe* keyframe(int i) const;
};

// The kinds share their protocol through this layer.
class TransformChannel : public InteractObject {
 public:
  void PrepareToRecord() override { prepareToRecordWith(label()); }
  void RecordFrame(float time) override { appendKeyframe(time, sample()); }
  void PrepareToPlay() override { prepareToPlayCommon(); }
  void PlayFrameZero() override { playFrameZeroCommon(); }
  void PlayFrame(float time) override { playFrameCommon(time); }
  // A channel without keyframes ends at 0, so a scene whose first asset lost its
  // channels during a load ends its playback at once instead of never.
  float GetEndTime() override { return endTimeCommon(); }
  std::shared_ptr<SequenceObject> Save() override { return m_sequenceObject; }

 protected:
  virtual engine::Vec3 sample() const = 0;
  virtual std::string label() const = 0;
};
