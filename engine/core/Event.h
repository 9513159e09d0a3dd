#pragma once
// Multicast callback list. Handlers may add or remove themselves or others during a raise:
// a handler removed during a raise is not called afterwards in that raise; a handler added
// during a raise is first called by the next raise.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using EventId = unsigned long long;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventId Add(Handler h) {
    auto e = std::make_shared<Entry>();
    e->id = ++nextId_;
    e->fn = std::move(h);
    entries_.push_back(e);
    return e->id;
  }
  void Remove(EventId id) {
    for (auto& e : entries_) {
      if (e && e->id == id) e->removed = true;
    }
    std::erase_if(entries_, [id](const std::shared_ptr<Entry>& e) { return e->id == id; });
  }
  void Clear() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }
  void Raise(Args... args) {
    auto snapshot = entries_;  // shared entries: removal marks them, so we skip them
    for (auto& e : snapshot) {
      if (!e->removed) e->fn(args...);
    }
  }
  void operator()(Args... args) { Raise(args...); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    EventId id = 0;
    Handler fn;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  EventId nextId_ = 0;
};

}  // namespace engine
