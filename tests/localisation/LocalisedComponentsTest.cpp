/*
 * Checks the components that adapt interface elements to the current language: texts, sprites,
 * layout groups, scroll views, input fields, alignment and sizing. The fixture starts a
 * LocalisationManager and sets it to English; most tests then build a small object by hand, switch
 * the language through that manager and look at the result. Some effects show at once, while
 * others, such as reversing children, need several frames, so the number of frames stepped is part
 * of what is checked. Components that should start in a given language are added to an inactive
 * object, which is activated after the switch.
 */
#include <gtest/gtest.h>

#include "localisation/AlignText.h"
#include "localisation/Invert.h"
#include "localisation/LocalisedInputField.h"
#include "localisation/LocalisedLayout.h"
#include "localisation/LocalisedSprite.h"
#include "localisation/LocalisedTextField.h"
#include "localisation/TextSizer.h"
#include "localisation/rtl/RTL.h"
#include "tests/net/AppFixture.h"
#include "tests/support/EngineReset.h"

namespace {

using L = LanguageId;
using engine::ui::TextAnchor;

class LocalisedComponentsTest : public sstest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    auto& e = engine::Engine::Get();
    store = e.CreateObject("Localisation")->AddComponent<LocalisationManager>();
    store->Initialise();
    // Set explicitly so that the tests do not depend on the desktop's locale.
    store->SetLanguage(L::English);
  }
  // Builds a text bound to an asset. The size of 30 points and the width of 400 units matter to
  // the word-wrap test. The asset is shared with the store, so a text edited there reaches the
  // label at its next language change.
  engine::SceneObject* Label(const std::string& name, const std::string& asset) {
    auto* o = engine::Engine::Get().CreateObject(name);
    auto* t = o->AddComponent<engine::ui::Text>();
    t->fontSize = 30;
    engine::ui::RectOf(*o).sizeDelta = {400, 100};
    auto* f = o->AddComponent<LocalisedTextField>();
    f->m_asset = store->GetSharedAsset(asset);
    f->OnEnable();  // the asset is set after the component woke
    return o;
  }
  LocalisationManager* store = nullptr;
};

TEST_F(LocalisedComponentsTest, ATextFieldFollowsTheLanguageWithFontCaseAndShaping) {
  auto* o = Label("Title", "Home_NewStory");
  auto* t = o->GetComponent<engine::ui::Text>();
  auto* f = o->GetComponent<LocalisedTextField>();
  EXPECT_EQ(t->text, "New story");
  // Changing the type does not touch the text by itself; the next language change applies it. That
  // is also how the style is switched further down.
  f->m_type = LocalisedTextField::textType::allCaps;
  store->SetLanguage(L::French);
  EXPECT_EQ(t->text, "NOUVELLE HISTOIRE");
  EXPECT_EQ(t->font, nullptr);  // the standard font

  f->m_style = LocalisedTextField::textStyle::body;
  store->SetLanguage(L::Arabic);
  const std::string arabic = store->GetAsset("Home_NewStory")->m_data.getString(L::Arabic).value();
  EXPECT_EQ(t->text, RTLService::RTL::Convert(arabic, RTLService::NumberFormat::Context, false));
  // Guards the check above: if Convert() returned its input unchanged, the two would agree without
  // any shaping having happened.
  EXPECT_NE(t->text, arabic);
  EXPECT_EQ(t->font, engine::ui::Fonts::Get("arabic"));
  EXPECT_EQ(t->alignment, TextAnchor::MiddleLeft);

  // No Russian text: the English one, read from the asset again, so a download reaches it.
  store->SetLanguage(L::Russian);
  EXPECT_EQ(t->text, "NEW STORY");
  store->GetAsset("Home_NewStory")->m_data.GetInfo(L::English)->m_text = "Start a story";
  // Danish is a second language without a text of its own. Switching to it makes the label look up
  // the English text again, and the edited one must appear, in capitals because the type still
  // holds.
  store->SetLanguage(L::Danish);
  EXPECT_EQ(t->text, "START A STORY");
  store->SetLanguage(L::German);
  EXPECT_EQ(t->text, "NEUE GESCHICHTE");
  EXPECT_EQ(t->alignment, TextAnchor::MiddleLeft);  // Arabic alignment is not undone
}

TEST_F(LocalisedComponentsTest, CaseTypes) {
  // Sentence case also lowers the rest of the text, not just raises the first letter.
  EXPECT_EQ(LocalisedTextField::ApplyCase("HELLO WORLD", LocalisedTextField::textType::sentenceCase), "Hello world");
  EXPECT_EQ(LocalisedTextField::ApplyCase("", LocalisedTextField::textType::sentenceCase), "");
  // The first letter takes two bytes in UTF-8, so a conversion that works byte by byte would miss
  // it.
  EXPECT_EQ(LocalisedTextField::ApplyCase("Über", LocalisedTextField::textType::allLower), "über");
  EXPECT_EQ(LocalisedTextField::ApplyCase("MiXeD", LocalisedTextField::textType::normal), "MiXeD");
}

TEST_F(LocalisedComponentsTest, ArabicWordWrapBreaksToTheRectWidth) {
  auto* o = Label("Help", "Help_Page1");
  auto* f = o->GetComponent<LocalisedTextField>();
  auto* t = o->GetComponent<engine::ui::Text>();
  // Set after the label was enabled, so it takes effect with the language change below.
  f->doesWordWrap = true;
  store->SetLanguage(L::Arabic);
  EXPECT_EQ(t->alignment, TextAnchor::UpperRight);
  // The line breaks are written into the string itself, not left to the text component, so they
  // can be found there.
  EXPECT_NE(t->text.find('\n'), std::string::npos) << "a long help text at 30 points wraps in 400 units";
}

TEST_F(LocalisedComponentsTest, LocalisedTextShapesWhatItsScreenSet) {
  auto* o = engine::Engine::Get().CreateObject("Name");
  auto* t = o->AddComponent<engine::ui::Text>();
  auto* l = o->AddComponent<LocalisedText>();
  t->text = "قصتي";
  // This component has no asset: it works on whatever the text holds at the time of the call. The
  // screen sets the text first and then calls Localise().
  l->Localise();
  EXPECT_EQ(t->text, "قصتي");  // English: unchanged
  store->SetLanguage(L::Arabic);
  l->Localise();
  EXPECT_EQ(t->text, RTLService::RTL::Convert("قصتي", RTLService::NumberFormat::Context, false));
  EXPECT_EQ(t->font, engine::ui::Fonts::Get("arabic"));
}

TEST_F(LocalisedComponentsTest, SpritesPerLanguage) {
  auto en = std::make_shared<engine::Sprite>();
  auto ar = std::make_shared<engine::Sprite>();
  auto data = std::make_shared<LocalisedSpriteData>();
  data->m_sprites = {{en, L::English}, {ar, L::Arabic}};
  auto* o = engine::Engine::Get().CreateObject("Logo");
  auto* r = o->AddComponent<engine::SpriteRenderer>();
  auto* s = o->AddComponent<LocalisedSprite>();
  s->m_data = data;
  // The data was assigned after the component woke, so enabling is run again by hand to pick it
  // up.
  s->OnEnable();
  Frames(1);
  EXPECT_EQ(r->sprite, en);
  store->SetLanguage(L::Arabic);
  EXPECT_EQ(r->sprite, ar);
  store->SetLanguage(L::Dutch);
  // A language without a sprite shows none; unlike the text field, there is no fallback to
  // English.
  EXPECT_EQ(r->sprite, nullptr);
}

TEST_F(LocalisedComponentsTest, AHorizontalGroupMirrorsOnceItsChildrenSettleAndComesBack) {
  auto* row = engine::Engine::Get().CreateObject("Row");
  auto* group = row->AddComponent<engine::ui::HorizontalLayoutGroup>();
  group->childAlignment = TextAnchor::MiddleLeft;
  auto addChild = [&](const std::string& n) { engine::Engine::Get().CreateObject(n, row); };
  addChild("a");
  addChild("b");
  row->AddComponent<LocalisedLayoutGroup>();
  // Joins the children's names in sibling order, so "cba" means the row was reversed.
  auto order = [&] {
    std::string s;
    for (int i = 0; i < row->transform().childCount(); ++i) s += row->transform().GetChild(i)->object().name();
    return s;
  };
  store->SetLanguage(L::Arabic);
  EXPECT_EQ(group->childAlignment, TextAnchor::UpperRight);
  Frames(5);
  addChild("c");  // still being filled: the wait starts again
  // By now 13 frames have passed since the switch but only 8 since "c" arrived. The next 12 bring
  // that to 20, by which time the row must have reversed, with the late child included.
  Frames(8);
  EXPECT_EQ(order(), "abc");
  Frames(12);
  EXPECT_EQ(order(), "cba");
  store->SetLanguage(L::English);
  // The alignment returns at once, while the order of the children again takes some frames.
  EXPECT_EQ(group->childAlignment, TextAnchor::MiddleLeft);
  Frames(15);
  EXPECT_EQ(order(), "abc");
}

TEST_F(LocalisedComponentsTest, AVerticalGroupOnlyChangesItsAlignment) {
  auto* col = engine::Engine::Get().CreateObject("Column");
  auto* group = col->AddComponent<engine::ui::VerticalLayoutGroup>();
  engine::Engine::Get().CreateObject("a", col);
  engine::Engine::Get().CreateObject("b", col);
  col->AddComponent<LocalisedLayoutGroup>();
  store->SetLanguage(L::Arabic);
  // As long as the horizontal row was given after its last child, so a reversal would have shown
  // by now.
  Frames(20);
  EXPECT_EQ(group->childAlignment, TextAnchor::UpperRight);
  EXPECT_EQ(col->transform().GetChild(0)->object().name(), "a");
}

TEST_F(LocalisedComponentsTest, AScrollViewReversesItsContentForArabicAndKeepsItUntilReenabled) {
  auto& e = engine::Engine::Get();
  auto* view = e.CreateObject("Scroll");
  engine::ui::RectOf(*view).sizeDelta = {200, 100};
  auto* content = e.CreateObject("Content", view);
  // The content is five times as wide as the view, so there is a real distance to scroll and the
  // position checked below has a meaning.
  engine::ui::RectOf(*content).sizeDelta = {1000, 100};
  for (const char* n : {"a", "b", "c"}) e.CreateObject(n, content);
  auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
  scroll->content = &engine::ui::RectOf(*content);
  scroll->vertical = false;
  auto order = [&] {
    std::string s;
    for (int i = 0; i < content->transform().childCount(); ++i) s += content->transform().GetChild(i)->object().name();
    return s;
  };
  // Inactive while the component is added, so that it first wakes with Arabic already set.
  view->SetActive(false);
  auto* lsv = view->AddComponent<LocalisedScrollview>();
  (void)lsv;
  store->SetLanguage(L::Arabic);
  view->SetActive(true);
  // The reversal must not have happened after 10 frames but must be done after 15.
  Frames(10);
  EXPECT_EQ(order(), "abc");
  Frames(5);
  EXPECT_EQ(order(), "cba");
  // The view also jumps to the far end, because the first child now sits there.
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1.0f, 1e-3);
  store->SetLanguage(L::English);
  Frames(15);
  // Going back to English while the view stays active leaves the order alone, unlike the layout
  // group.
  EXPECT_EQ(order(), "cba");
}

TEST_F(LocalisedComponentsTest, ArabicTypingShowsShapedWhileTheValueStaysLogical) {
  auto& e = engine::Engine::Get();
  auto* fieldObj = e.CreateObject("NameField");
  auto* textObj = e.CreateObject("Text", fieldObj);
  // Two texts share the field: its own, which holds what was typed, and an overlay for the shaped
  // form.
  auto* own = textObj->AddComponent<engine::ui::Text>();
  auto* overlayObj = e.CreateObject("ArabicOverlay", fieldObj);
  auto* overlay = overlayObj->AddComponent<engine::ui::Text>();
  auto* field = fieldObj->AddComponent<engine::ui::InputField>();
  field->textComponent = own;
  fieldObj->SetActive(false);
  auto* lif = fieldObj->AddComponent<LocalisedInputField>();
  lif->m_arabicDisplay = overlay;
  store->SetLanguage(L::Arabic);
  fieldObj->SetActive(true);
  const std::string typed = "قصة 12";
  field->setText(typed);
  Frames(1);
  // The value must stay as typed, because shaped letters would otherwise end up in whatever reads
  // the field.
  EXPECT_EQ(field->text(), typed);
  EXPECT_TRUE(overlayObj->activeSelf());
  EXPECT_EQ(overlay->text, RTLService::RTL::Convert(typed, RTLService::NumberFormat::Context, false));
  EXPECT_NE(overlay->text, typed);
  // The field's own text is made transparent instead of being switched off, so only the overlay
  // can be seen.
  EXPECT_EQ(own->color.a, 0.0f);
  EXPECT_EQ(own->font, engine::ui::Fonts::Get("arabic"));
  // Under a Latin interface an Arabic name is still shown joined; a Latin name is not.
  store->SetLanguage(L::English);
  EXPECT_TRUE(overlayObj->activeSelf());
  EXPECT_EQ(overlay->text, RTLService::RTL::Convert(typed, RTLService::NumberFormat::Context, false));
  EXPECT_EQ(overlay->font, engine::ui::Fonts::Get("arabic"));
  EXPECT_EQ(field->text(), typed);
  field->setText("Owl 12");
  Frames(1);
  // The choice follows the content: a text without Arabic letters hides the overlay and makes the
  // field's own text visible again.
  EXPECT_FALSE(overlayObj->activeSelf());
  EXPECT_EQ(own->color.a, 1.0f);
}

// Forcing ignores the authored side: right to left always gives right, left to right always left.
// Mirroring swaps the authored side for right to left and keeps it otherwise. Both keep the row
// (upper, middle, lower) and leave centred text alone.
TEST(AlignTextRules, ForcedAndMirroredSides) {
  struct {
    TextAnchor authored;
    TextAnchor forcedRtl, forcedLtr, mirroredRtl;
  } rows[] = {
      {TextAnchor::UpperLeft, TextAnchor::UpperRight, TextAnchor::UpperLeft, TextAnchor::UpperRight},
      {TextAnchor::UpperRight, TextAnchor::UpperRight, TextAnchor::UpperLeft, TextAnchor::UpperLeft},
      {TextAnchor::MiddleLeft, TextAnchor::MiddleRight, TextAnchor::MiddleLeft, TextAnchor::MiddleRight},
      {TextAnchor::LowerRight, TextAnchor::LowerRight, TextAnchor::LowerLeft, TextAnchor::LowerLeft},
      {TextAnchor::MiddleCenter, TextAnchor::MiddleCenter, TextAnchor::MiddleCenter, TextAnchor::MiddleCenter},
  };
  for (auto& r : rows) {
    EXPECT_EQ(AlignText::ForcedSide(r.authored, true), r.forcedRtl);
    EXPECT_EQ(AlignText::ForcedSide(r.authored, false), r.forcedLtr);
    EXPECT_EQ(AlignText::MirroredSide(r.authored, true), r.mirroredRtl);
    EXPECT_EQ(AlignText::MirroredSide(r.authored, false), r.authored);
  }
}

TEST_F(LocalisedComponentsTest, AlignTextFollowsThePackagesDirection) {
  bool rtl = false;
  // The callback refers to a local variable, so it has to be cleared before this test returns.
  AlignText::s_isRightToLeft = [&] { return rtl; };
  auto* o = engine::Engine::Get().CreateObject("Body");
  auto* t = o->AddComponent<engine::ui::Text>();
  t->alignment = TextAnchor::UpperRight;
  o->AddComponent<AlignText>();
  Frames(1);
  // Shows that the forced rule is the default here: mirroring would have left UpperRight as it
  // was.
  EXPECT_EQ(t->alignment, TextAnchor::UpperLeft);
  rtl = true;
  // Changing the flag does nothing by itself; the event makes the component read it again, without
  // waiting for a frame.
  AlignText::e_packageLocalised.Raise();
  EXPECT_EQ(t->alignment, TextAnchor::UpperRight);
  // Destroys the component, which must take its handler off the static event. The object and text
  // pointers above are dead from here on.
  sstest::ResetEngine();
  EXPECT_TRUE(AlignText::e_packageLocalised.empty());
  AlignText::s_isRightToLeft = {};
}

TEST_F(LocalisedComponentsTest, TextSizerResizesOnlyTheAxesItControls) {
  auto* box = engine::Engine::Get().CreateObject("Bubble");
  engine::ui::RectOf(*box).sizeDelta = {50, 50};
  auto* label = engine::Engine::Get().CreateObject("Label", box);
  auto* t = label->AddComponent<engine::ui::Text>();
  t->fontSize = 20;
  t->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
  t->text = "A rather long tooltip text";
  engine::ui::RectOf(*label).sizeDelta = {1000, 200};
  auto* sizer = box->AddComponent<TextSizer>();
  sizer->text = t;
  sizer->padding = {10, 4};
  sizer->controlAxes = TextSizer::Mode::Horizontal;
  // The height must stay at 50 although padding is set for it too, because only the horizontal
  // axis is controlled.
  sizer->SnapPosition = false;
  Frames(1);
  engine::Vec2 size = engine::ui::RectOf(*box).size();
  ASSERT_GT(t->textBounds().width, 100) << "the UI fonts are missing from the build's assets";
  EXPECT_FLOAT_EQ(size.y, 50);
  EXPECT_NEAR(size.x, t->textBounds().width + 10, 0.01);
  // The text is over 100 wide, so the limit of 40 applies. With 10 of padding the box gets 50,
  // which differs from its width before this step.
  sizer->maxSize = {40, 1000};
  sizer->Refresh();
  Frames(1);
  EXPECT_FLOAT_EQ(engine::ui::RectOf(*box).size().x, 50);  // clamped to 40, plus padding
  EXPECT_FLOAT_EQ(engine::ui::RectOf(*box).size().y, 50);
}

TEST_F(LocalisedComponentsTest, InvertHidesOnDemand) {
  auto* o = engine::Engine::Get().CreateObject("Hint");
  auto* inv = o->AddComponent<Invert>();
  // The flag is the opposite of the active state: true hides the object and false shows it.
  inv->SetInactive(true);
  EXPECT_FALSE(o->activeSelf());
  inv->SetInactive(false);
  EXPECT_TRUE(o->activeSelf());
}

}  // namespace
