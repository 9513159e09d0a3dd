#pragma once
// Base of the single scene components: a cached instance, looked up among the live
// scene's active components while missing (and again once the cached one is destroyed).
#include "engine/core/Engine.h"

namespace engine {

template <class T>
class Singleton : public Component {
 public:
  static T* instance() {
    if (T* t = cache().get()) return t;
    T* found = Engine::Get().FindObjectOfType<T>(false);
    cache() = Ref<T>(found);
    return found;
  }
  static bool exists() { return instance() != nullptr; }

 private:
  static Ref<T>& cache() {
    static Ref<T> r;
    return r;
  }
};

}  // namespace engine
