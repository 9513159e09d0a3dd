#pragma once
// The saved-story record types. Nodes are shared (std::shared_ptr) so a live
// asset and the scene record can point at the same holder, channel and
// keyframe objects. A null pointer is "absent", which stays distinct from an
// empty text or an empty list.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

// Texts are shared too: the file format can point two members at one string.
using Text = std::shared_ptr<const std::string>;
inline Text MakeText(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// A growable list with the capacity and modification counter of the runtime's
// generic list, since both are stored in story files.
template <class T>
class RecordList {
 public:
  using Ptr = std::shared_ptr<T>;

  RecordList() = default;
  explicit RecordList(int32_t capacity) : capacity_(capacity < 0 ? 0 : capacity) {}

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool empty() const { return items_.empty(); }
  int32_t Capacity() const { return capacity_; }
  int32_t Version() const { return version_; }

  const Ptr& operator[](size_t i) const { return items_[i]; }
  const Ptr& at(size_t i) const { return items_.at(i); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::vector<Ptr>& Items() const { return items_; }

  void Add(Ptr item) {
    EnsureCapacity(Count() + 1);
    items_.push_back(std::move(item));
    ++version_;
  }
  // A bulk add grows once, to at least the new count.
  void AddRange(const std::vector<Ptr>& more) {
    if (more.empty()) return;
    EnsureCapacity(Count() + static_cast<int32_t>(more.size()));
    items_.insert(items_.end(), more.begin(), more.end());
    ++version_;
  }
  void Insert(size_t index, Ptr item) {
    EnsureCapacity(Count() + 1);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    ++version_;
  }
  void Set(size_t index, Ptr item) {
    items_.at(index) = std::move(item);
    ++version_;
  }
  void RemoveAt(size_t index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    ++version_;
  }
  bool Remove(const Ptr& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return false;
    items_.erase(it);
    ++version_;
    return true;
  }
  // Clearing keeps the capacity.
  void Clear() {
    items_.clear();
    ++version_;
  }
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(items_.begin(), items_.end(), less);
    ++version_;
  }

  // Used by the file reader, which restores what the file says verbatim.
  void Restore(std::vector<Ptr> items, int32_t capacity, int32_t version) {
    items_ = std::move(items);
    capacity_ = std::max<int32_t>(capacity, Count());
    version_ = version;
  }
  void SetVersion(int32_t v) { version_ = v; }

 private:
  void EnsureCapacity(int32_t min) {
    if (capacity_ >= min) return;
    int32_t next = capacity_ == 0 ? 4 : (capacity_ > INT32_MAX / 2 ? INT32_MAX : capacity_ * 2);
    capacity_ = next < min ? min : next;
  }

  std::vector<Ptr> items_;
  int32_t capacity_ = 0;
  int32_t version_ = 0;
};

template <class T>
using ListPtr = std::shared_ptr<RecordList<T>>;

template <class T>
ListPtr<T> MakeList() {
  return std::make_shared<RecordList<T>>();
}

struct SerializableVector3 {
  float x = 0, y = 0, z = 0;
  SerializableVector3() = default;
  SerializableVector3(float a, float b, float c) : x(a), y(b), z(c) {}
  explicit SerializableVector3(engine::Vec2 v) : x(v.x), y(v.y), z(0) {}
  explicit SerializableVector3(engine::Vec3 v) : x(v.x), y(v.y), z(v.z) {}
  engine::Vec3 Vector3Value() const { return {x, y, z}; }
};

struct TransformKeyframe {
  float time = 0;
  std::shared_ptr<SerializableVector3> vector;
};

struct IncidentalKeyframe {
  float time = 0;
  int32_t emoteId = 0;
};

struct AudioKeyframe {
  float time = 0;
  int32_t audioId = 0;
};

struct SequenceObject {
  Text name;
  int32_t objectId = 0;
  ListPtr<TransformKeyframe> frames;
};

struct SequenceHolder {
  Text name;
  ListPtr<SequenceObject> objects;
  int32_t prefabID = 0;
  int32_t emoteID = 0;
  ListPtr<IncidentalKeyframe> incidentals;
  ListPtr<AudioKeyframe> audios;
};

// Tag for the blank state a file reader starts from: every field zero or absent.
struct RecordBlank {};

struct Sequence {
  ListPtr<SequenceHolder> objects;
  float sequenceLength = 0;
  int32_t backgroundId = 0;
  bool hasBeenRecorded = false;
  Text imageFilename;
  int32_t sequenceIndex = 0;
  Text audioFilename;

  explicit Sequence(int32_t index) : objects(MakeList<SequenceHolder>()), sequenceIndex(index) {}
  explicit Sequence(RecordBlank) {}

  // Negative, zero or positive by sequenceIndex; an absent other compares smaller.
  int CompareTo(const Sequence* other) const {
    if (!other) return 1;
    return sequenceIndex < other->sequenceIndex ? -1 : (sequenceIndex > other->sequenceIndex ? 1 : 0);
  }
};

struct Story {
  ListPtr<Sequence> objects;

  Story() : objects(MakeList<Sequence>()) { objects->Add(std::make_shared<Sequence>(0)); }
  explicit Story(RecordBlank) {}

  // Orders scenes by index; absent entries go first, as the runtime's default comparer does.
  void SortScenes();
};

// Whether every time of the scene (its length and each keyframe's time) is a finite number.
// A scene that holds another is damaged: no story the app records has one.
bool HasFiniteTimes(const Sequence& scene);
// Seconds the scene's motion plays, as playback runs it: up to the last keyframe of its first
// asset that has one (0 without assets).
double ScenePlaySeconds(const Sequence& scene);

struct StoryMetadata {
  Text name;
  Text videoFilepath;
  int32_t previewBackgroundId = 0;
  bool completed = false;
};
