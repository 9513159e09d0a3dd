#include "app/LegalScene.h"

#include "app/FirstStartLanguage.h"
#include "diagnostics/Debug.h"
#include "engine/core/Engine.h"
#include "menu_ui/SceneLoaders.h"

namespace app {
namespace {

// Stands where the agreement screens go: until they exist the scene hands over to the
// main scene at once, unless the skip already did.
class AgreementsPassThrough : public engine::Component {
 public:
  bool skipped = false;
  void Start() override {
    if (skipped) return;
    // The very first start asks for the language before anything else.
    ShowFirstStartLanguageGrid([] {
      Debug::Log("legal scene: the agreements are not built yet; going straight to " +
                 std::string(SkipScene::kMainScene));
      engine::Engine::Get().LoadScene(SkipScene::kMainScene);
    });
  }
};

void BuildLegalScene(engine::Scene&) {
  auto& e = engine::Engine::Get();
  engine::SceneObject* o = e.CreateObject("Legal");
  auto* pass = o->AddComponent<AgreementsPassThrough>();
  auto* skip = o->AddComponent<SkipScene>();
  engine::Ref<AgreementsPassThrough> p(pass);
  skip->OnSceneSkipped.Add([p] {
    if (p) p->skipped = true;
  });
}

}  // namespace

void RegisterLegalScene() { engine::Engine::Get().RegisterScene(kLegalSceneName, BuildLegalScene); }

}  // namespace app
