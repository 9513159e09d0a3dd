// A small settings-like screen drawn headless in English and in Arabic: the Arabic one has
// its row of buttons mirrored and its letters joined. The pictures are written to the build
// tree's screens/ folder for people to look at.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/UiBuild.h"
#include "localisation/ArabicText.h"
#include "localisation/LocalisedLayout.h"
#include "localisation/LocalisedTextField.h"
#include "tests/net/AppFixture.h"
#include "tests/support/EngineReset.h"

namespace {

using L = LanguageId;
namespace ui = engine::ui;

// Sets up a software renderer of 1280 by 720 and the Arabic text support before anything is drawn,
// then a store in English.
class LocalisedScreenTest : public sstest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    engine::Screen::SetSize(1280, 720);
    engine::RenderPipeline::Install(engine::MakeSoftwareRenderer(1280, 720));
    InstallArabicText();
    store = engine::Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
    store->Initialise();
    store->SetLanguage(L::English);
  }
  void TearDown() override {
    // The scene goes first, while the renderer is still installed; only then is the renderer
    // removed.
    sstest::ResetEngine();
    engine::RenderPipeline::Uninstall();
    AppFixture::TearDown();
  }
  // Binds a text to an asset and returns it, so the call can wrap the one that builds the text.
  // The style and wrapping are set before ApplyLanguage(), which fills in the text.
  ui::Text* Bind(ui::Text* t, const std::string& asset, bool body = false) {
    auto* f = t->object().AddComponent<LocalisedTextField>();
    f->m_asset = store->GetSharedAsset(asset);
    if (body) {
      f->m_style = LocalisedTextField::textStyle::body;
      f->doesWordWrap = true;
    }
    f->ApplyLanguage();
    return t;
  }
  engine::Image Shot(const std::string& name) {
    // A few frames give layout and text time to settle before the picture is read.
    for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0 / 60);
    engine::Image img = engine::RenderPipeline::renderer()->ReadFrame();
    // PNG stores colours that are not multiplied by alpha, so the frame is converted before
    // saving. The caller gets the converted image too.
    engine::Unpremultiply(img);
    std::filesystem::create_directories(std::filesystem::path(SS_BINARY_DIR) / "screens");
    engine::SavePng(std::filesystem::path(SS_BINARY_DIR) / "screens" / (name + ".png"), img);
    return img;
  }
  LocalisationManager* store = nullptr;
};

// Looks for the two Unicode blocks that hold the joined shapes of Arabic letters. The plain letter
// U+0628 gives false, while its initial shape U+FE91 gives true.
bool HasPresentationForms(const std::string& utf8) {
  for (char32_t c : ui::DecodeUtf8(utf8))
    if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return true;
  return false;
}

TEST_F(LocalisedScreenTest, EnglishAndArabicPictures) {
  auto* canvas = ui::Build::Canvas("Canvas");
  ui::Build::Image(canvas, "Background", nullptr, {0.96f, 0.94f, 0.88f, 1}, {0, 0}, {1920, 1080});
  ui::Text* title =
      Bind(ui::Build::Text(canvas, "Title", "", 90, {0.2f, 0.2f, 0.3f, 1}, {0, 400}, {1600, 140}), "Home_Settings");
  auto* row = ui::Build::Node(canvas, "Row", {0, 120}, {1600, 160});
  auto* group = row->AddComponent<ui::HorizontalLayoutGroup>();
  group->spacing = 40;
  group->childAlignment = ui::TextAnchor::MiddleLeft;
  // With stretching and width control off, the buttons keep their 480 units. Three of them and two
  // gaps of 40 take 1520, which fits the row's 1600 and leaves room for the alignment to show.
  group->childForceExpandWidth = false;
  group->childControlWidth = false;
  std::vector<ui::Button*> buttons;
  for (const char* key : {"Settings_Language", "Settings_Terms", "Settings_Privacy"}) {
    ui::Button* b = ui::Build::Button(row, key, "", {0, 0}, {480, 140});
    ui::Text* label = b->object().transform().Find("Label")->object().GetComponent<ui::Text>();
    label->fontSize = 44;
    Bind(label, key);
    // Kept in the order of creation: reversing the row moves the siblings, but buttons[0] remains
    // the language button.
    buttons.push_back(b);
  }
  row->AddComponent<LocalisedLayoutGroup>();
  ui::Text* body = Bind(
      ui::Build::Text(canvas, "Body", "", 48, {0.2f, 0.2f, 0.2f, 1}, {0, -250}, {1400, 300}, ui::TextAnchor::UpperLeft),
      "Help_Page2", true);

  engine::Image english = Shot("localised_screen_english");
  auto x = [](ui::Button* b) { return b->transform().position().x; };
  EXPECT_LT(x(buttons[0]), x(buttons[2]));
  EXPECT_EQ(title->text, "Settings");

  store->SetLanguage(L::Arabic);
  for (int i = 0; i < 15; ++i) engine::Engine::Get().Step(1.0 / 60);  // the row reverses once settled
  engine::Image arabic = Shot("localised_screen_arabic");
  EXPECT_GT(x(buttons[0]), x(buttons[2])) << "the first button reads first from the right";
  EXPECT_TRUE(HasPresentationForms(title->text)) << "Arabic letters are drawn joined";
  EXPECT_TRUE(HasPresentationForms(body->text));
  // Pictures of different sizes would differ anyway, so the widths must agree before the pixels
  // are compared.
  ASSERT_EQ(english.width, arabic.width);
  EXPECT_NE(english.rgba, arabic.rgba);
}

}  // namespace
