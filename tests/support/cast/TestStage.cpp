/*
 * Registers scenes that build a small editor stage in code and gives tests pointers to its parts.
 * Registering loads the catalogue once and captures it in the scene function, so repeated loads of
 * that scene share one library, while the objects are made only when the scene loads. Load
 * therefore needs Register to have run first. Spawn then works through the handler that Load
 * picked up.
 */
#include "tests/support/cast/TestStage.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "input/DesktopGestures.h"
#include "recording/RecordFullStory.h"
#include "recording/voice/SequenceAudio.h"
#include "scene/CameraHandler.h"
#include "scene/CameraShake.h"
#include "scene/ImageSequencePlayer.h"
#include "tests/support/cast/TestAssets.h"

namespace {

// A title card animation: a coloured field with a growing disc, and a chime.
ImageSequencePtr MakeTitleSequence(const std::string& name, int frames, float hue) {
  auto seq = std::make_shared<ImageSequenceObject>();
  seq->name = name;
  const int w = 320, h = 180;
  for (int f = 0; f < frames; ++f) {
    engine::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    // t runs from 0 on the first frame to 1 on the last, so the radius grows from 10 to 80 pixels
    // and stays inside the 180-pixel height. A single frame takes t = 1, which avoids dividing by
    // zero and shows the full disc.
    const float t = frames > 1 ? static_cast<float>(f) / (frames - 1) : 1.0f;
    const float radius = 10 + 70 * t;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = img.at(x, y);
        float dx = x - w / 2.0f, dy = y - h / 2.0f;
        bool disc = dx * dx + dy * dy < radius * radius;
        // Outside the disc, `hue` trades green for red: 0.2 gives about 70 red and 140 green, 0.8
        // about 160 and 80. Blue climbs from 120 in row 0 to 219 in row 179.
        p[0] = static_cast<uint8_t>(disc ? 250 : 40 + 150 * hue);
        p[1] = static_cast<uint8_t>(disc ? 240 : 60 + 100 * (1 - hue));
        p[2] = static_cast<uint8_t>(disc ? 200 : 120 + y * 100 / h);
        p[3] = 255;
      }
    auto tex = engine::Texture::FromImage(img, name + std::to_string(f));
    tex->setFilter(engine::FilterMode::Point);  // flat shapes: no smoothing needed when scaled up
    auto s = engine::Sprite::Create(tex);
    // Starting at 1000 keeps the number at four digits for up to 9000 frames, so sorting the names
    // as text also gives frame order.
    s->name = name + "_" + std::to_string(1000 + f);
    seq->m_sprites.push_back(s);
  }
  // A chime that fades over the card.
  const int n = static_cast<int>(44100.0 * frames / 30.0);
  // The sound lasts as long as the pictures at 30 frames per second: 60 frames give 88200 samples,
  // or two seconds.
  std::vector<float> samples(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double tt = i / 44100.0;
    // A low `hue` sounds at 523 Hz and one above 0.5 at 660 Hz. The decay leaves about 5% of the
    // starting level after one second.
    samples[static_cast<size_t>(i)] =
        static_cast<float>(0.3 * std::exp(-3 * tt) * std::sin(2 * M_PI * (hue > 0.5 ? 660 : 523) * tt));
  }
  seq->m_clip = engine::AudioClip::FromSamples(name, std::move(samples), 1, 44100);
  return seq;
}

void buildStage(const std::shared_ptr<SceneAssetLibrary>& library, bool voice) {
  auto& e = engine::Engine::Get();
  engine::SceneObject* cam = e.CreateObject("Main Camera");
  cam->setTag("MainCamera");
  cam->transform().setPosition({0, 0, -10});
  cam->AddComponent<engine::Camera>();
  cam->AddComponent<CameraHandler>();
  cam->AddComponent<CameraShake>();

  engine::SceneObject* bg = e.CreateObject("Background");
  bg->transform().setPosition({0, 0, 11});
  // At 40 by 24 the collider reaches well past the 16 by 9 rectangle of FixedStageBounds, and it
  // lies one unit behind that rectangle as seen from the camera.
  bg->AddComponent<engine::BoxCollider>(engine::Vec2{40, 24});

  engine::SceneObject* sys = e.CreateObject("Systems");
  auto* cfg = sys->AddComponent<Config>();
  cfg->ApplySceneValues();
  sys->AddComponent<FixedStageBounds>();
  auto* handler = sys->AddComponent<SceneObjectHandler>();
  handler->m_currentList = library;
  auto* pointer = sys->AddComponent<Pointer>();
  pointer->m_background = bg;
  sys->AddComponent<DesktopGestures>();

  engine::SceneObject* rec = e.CreateObject("Recorder");
  rec->AddComponent<RecordSequence>();
  if (voice) rec->AddComponent<SequenceAudio>();
}

}  // namespace

void TestStage::Register(const std::filesystem::path& catalogue, bool voice) {
  RegisterTestAssets();
  auto library = SceneAssetLibrary::LoadFromFile(catalogue);
  engine::Engine::Get().RegisterScene("stage", [library, voice](engine::Scene&) { buildStage(library, voice); });
}

void TestStage::RegisterFilmed(const std::filesystem::path& catalogue, double introSeconds, double outroSeconds) {
  RegisterTestAssets();
  auto library = SceneAssetLibrary::LoadFromFile(catalogue);
  engine::Engine::Get().RegisterScene("filmed-stage", [=](engine::Scene&) {
    buildStage(library, true);
    auto& e = engine::Engine::Get();
    auto* full = e.CreateObject("RecordFullStory")->AddComponent<RecordFullStory>();
    auto* playerObj = e.CreateObject("ImageSequencePlayer");
    playerObj->AddComponent<engine::AudioSource>();
    auto* player = playerObj->AddComponent<ImageSequencePlayer>();
    // Durations become whole frames at 30 per second: 0.5 s gives 15. Anything under 1/30 s would
    // truncate to 0, so it is raised to one frame and the card always has a picture.
    player->m_top = MakeTitleSequence("intro", std::max(1, static_cast<int>(introSeconds * 30)), 0.2f);
    player->m_tail = MakeTitleSequence("outro", std::max(1, static_cast<int>(outroSeconds * 30)), 0.8f);
    player->Initialise(false);
    playerObj->SetActive(false);
    full->sequencePlayer = player;
  });
}

TestStage TestStage::Load() {
  auto& e = engine::Engine::Get();
  // Loading runs buildStage, which creates the objects looked up below, so it has to come first.
  e.LoadSceneNow("stage");
  TestStage s;
  s.camera = engine::Camera::main();
  s.background = e.FindObject("Background");
  s.recorder = RecordSequence::instance();
  s.handler = SceneObjectHandler::instance();
  s.pointer = Pointer::instance();
  s.config = Config::instance();
  return s;
}

// Returns null when the handler makes no object for `id`. The position is set before Initialise,
// and the asset joins the handler's list last, once it is set up.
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
