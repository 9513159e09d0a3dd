/*
 * Builds a small scene for tests of background changes and offers helpers that make the content
 * for it. SetUp creates the objects and links them in one Build call; a test then makes entries
 * with Bg and hands them to the manager through UseLibrary. The raw pointers refer to components
 * of the engine's scene and are null until SetUp has run.
 */
#pragma once
// The navigation fixture plus the music control, the configuration and a background
// manager with four layer renderers and the root animator of assets/anim/background.json.
#include "engine/audio/AudioSource.h"
#include "engine/render/Drawables.h"
#include "menu_ui/audio/UI_Audio.h"
#include "scene/BackgroundManager.h"
#include "startup/config/Config.h"
#include "tests/nav/NavFixture.h"

namespace navtest {

class BackgroundFixture : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    Engine::Get().Build([&] {
      config = Engine::Get().CreateObject("Config")->AddComponent<Config>();
      SceneObject* audioObj = Engine::Get().CreateObject("Audio");
      audio = audioObj->AddComponent<UI_Audio>();
      music = Engine::Get().CreateObject("Music", audioObj)->AddComponent<AudioSource>();
      music->setLoop(true);
      audio->m_music = music;
      SceneObject* root = Engine::Get().CreateObject("Background");
      root->AddComponent<Animator>(AnimatorControllers::Get("background"));
      manager = root->AddComponent<BackgroundManager>();
      // Works only because the Animator was added to the same object above.
      manager->m_anim = root->GetComponent<Animator>();
      SceneObject* holder = Engine::Get().CreateObject("Layers", root);
      holder->AddComponent<BackgroundHolder>();
      for (int i = 0; i < 4; ++i) {
        SceneObject* l = Engine::Get().CreateObject("Layer" + std::to_string(i), holder);
        // Renderers are appended in order, so the index in this list equals the layer number.
        manager->m_bgElements.emplace_back(l->AddComponent<SpriteRenderer>());
      }
    });
  }

  // All pictures share the placeholder texture, so a test tells them apart by name.
  static SpritePtr Picture(const std::string& name) {
    auto s = Sprite::Create(Textures::Placeholder());
    s->name = name;
    return s;
  }
  static AudioClipPtr Track(const std::string& name) { return AudioClip::Create(name, 22050, 1, 22050); }
  // Names come from the id: Bg(3, 2, track) gets "full3", "bg3_0" and "bg3_1". With zero layers
  // the image list stays empty.
  static std::shared_ptr<BackgroundObject> Bg(int32_t id, int layers, AudioClipPtr track, std::string overlay = {}) {
    auto b = std::make_shared<BackgroundObject>();
    b->m_id = id;
    b->m_fullImage = Picture("full" + std::to_string(id));
    for (int i = 0; i < layers; ++i)
      b->m_images.push_back(Picture("bg" + std::to_string(id) + "_" + std::to_string(i)));
    b->m_audio = std::move(track);
    b->m_animation = std::move(overlay);
    return b;
  }
  // Replaces the manager's whole library; earlier entries are not kept.
  void UseLibrary(std::vector<BackgroundPtr> entries) {
    auto lib = std::make_shared<BackgroundLibrary>();
    lib->m_lib = std::move(entries);
    manager->m_library = lib;
  }

  Config* config = nullptr;
  UI_Audio* audio = nullptr;
  AudioSource* music = nullptr;
  BackgroundManager* manager = nullptr;
};

}  // namespace navtest
