/*
 * Lets tests compare the order of engine callbacks as plain strings: the overrides append to one
 * list that outlives scenes and tests, so a fixture has to empty it before use.
 */
#pragma once
// A component that writes every lifecycle call into a shared log, "object:Call".
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace coretest {

// The static inside an inline function is one object across the whole program, however many test
// sources include it.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> v;
  return v;
}

class Recorder : public engine::Component {
 public:
  void Awake() override { log("Awake"); }
  void OnEnable() override { log("OnEnable"); }
  void Start() override { log("Start"); }
  void FixedUpdate() override { log("FixedUpdate"); }
  void Update() override { log("Update"); }
  void LateUpdate() override { log("LateUpdate"); }
  void OnDisable() override { log("OnDisable"); }
  void OnDestroy() override { log("OnDestroy"); }
  void log(const std::string& what) { Calls().push_back(object().name() + ":" + what); }
};

}  // namespace coretest
