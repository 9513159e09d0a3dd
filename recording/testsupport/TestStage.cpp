/*
 * Builds a small scene named "stage" in code and hands its main parts to the caller. Register
 * stores the builder, Load runs it and collects pointers to what it made, and Spawn then puts
 * catalogue assets into the loaded scene, so the calls have to come in that order.
 */
#include "recording/testsupport/TestStage.h"

#include "engine/physics/Collider.h"
#include "recording/voice/SequenceAudio.h"
#include "recording/testsupport/TestAssets.h"
#include "scene/CameraHandler.h"
#include "scene/CameraShake.h"

void TestStage::Register(const std::filesystem::path& catalogue, bool voice) {
  RegisterTestAssets();
  auto library = SceneAssetLibrary::LoadFromFile(catalogue);
  // The lambda holds its own copies of library and voice because it runs after Register has
  // returned. The catalogue is read once, above, and not again on each load.
  engine::Engine::Get().RegisterScene("stage", [library, voice](engine::Scene&) {
    auto& e = engine::Engine::Get();
    engine::SceneObject* cam = e.CreateObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>();
    cam->AddComponent<CameraHandler>();
    cam->AddComponent<CameraShake>();

    engine::SceneObject* bg = e.CreateObject("Background");
    bg->transform().setPosition({0, 0, 11});
    bg->AddComponent<engine::BoxCollider>(engine::Vec2{40, 24});

    engine::SceneObject* sys = e.CreateObject("Systems");
    auto* cfg = sys->AddComponent<Config>();
    cfg->ApplySceneValues();
    sys->AddComponent<FixedStageBounds>();
    auto* handler = sys->AddComponent<SceneObjectHandler>();
    handler->m_currentList = library;
    auto* pointer = sys->AddComponent<Pointer>();
    pointer->m_background = bg;

    engine::SceneObject* rec = e.CreateObject("Recorder");
    rec->AddComponent<RecordSequence>();
    if (voice) rec->AddComponent<SequenceAudio>();
  });
}

TestStage TestStage::Load() {
  auto& e = engine::Engine::Get();
  e.LoadSceneNow("stage");
  TestStage s;
  // These lookups come after LoadSceneNow because the builder creates the objects and components
  // they find.
  s.camera = engine::Camera::main();
  s.background = e.FindObject("Background");
  s.recorder = RecordSequence::instance();
  s.handler = SceneObjectHandler::instance();
  s.pointer = Pointer::instance();
  s.config = Config::instance();
  return s;
}

// Gives null when the handler makes no object for the id. The object's template has to carry a
// SpawnableAsset, and the position is set before Initialise so that the asset is set up where it
// will stand.
SpawnableAsset* TestStage::Spawn(int32_t id, engine::Vec3 position) const {
  engine::SceneObject* o = handler->SpawnAssetByID(id);
  if (!o) return nullptr;
  o->transform().setPosition(position);
  auto* asset = o->GetComponent<SpawnableAsset>();
  asset->Initialise(id, handler->GetAssetByID(id), false);
  handler->AddAsset(asset);
  return asset;
}

engine::Vec2 TestStage::ScreenOf(engine::Vec3 world) const { return camera->WorldToScreenPoint(world).xy(); }
