#pragma once
// A minimal editor stage for headless tests and benchmarks: main camera with the camera
// follow, a background collider, the recorder, the scene object handler with the test
// catalogue, the pointer, Config and a fixed stage area.
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "input/Pointer.h"
#include "recording/RecordSequence.h"
#include "recording/SceneObjectHandler.h"
#include "startup/config/Config.h"

struct TestStage {
  engine::Camera* camera = nullptr;
  engine::SceneObject* background = nullptr;
  RecordSequence* recorder = nullptr;
  SceneObjectHandler* handler = nullptr;
  Pointer* pointer = nullptr;
  Config* config = nullptr;

  // Registers the test assets and a scene "stage" whose handler uses `catalogue`; with
  // `voice` the recorder's object carries the voice track too.
  static void Register(const std::filesystem::path& catalogue, bool voice = false);
  // Registers "filmed-stage": the "stage" scene with the whole-story player and an
  // intro/outro player of title cards lasting `introSeconds` and `outroSeconds`.
  static void RegisterFilmed(const std::filesystem::path& catalogue, double introSeconds, double outroSeconds);
  // Loads "stage" now and picks up its components.
  static TestStage Load();

  // Places a catalogue asset as the asset bar does (without the spawn-in animation).
  SpawnableAsset* Spawn(int32_t id, engine::Vec3 position) const;
  // Screen pixels of a world point.
  engine::Vec2 ScreenOf(engine::Vec3 world) const;
};
