#include "UiTest.h"
#include "localisation/ArabicText.h"
#include "localisation/rtl/RTL.h"

using namespace uitest;

namespace {
Text* MakeText(SceneObject* parent, const std::string& s, int size, Vec2 box) {
  return Build::Text(parent, "T", s, size, Color::white(), {0, 0}, box, TextAnchor::UpperLeft);
}
}  // namespace

TEST_F(UiTest, FontsCoverTheirLanguages) {
  auto std = Fonts::Standard();
  auto ar = Fonts::Arabic();
  ASSERT_TRUE(std->ok()) << "fonts/NotoSans-Regular.ttf missing from the built assets";
  ASSERT_TRUE(ar->ok()) << "fonts/NotoSansArabic-Regular.ttf missing from the built assets";
  // Presentation forms the shaper emits: lam-alef ligatures and the word for God.
  for (char32_t c : {U'\uFEF5', U'\uFEFB', U'\uFEFC', U'\uFDF2', U'\uFE8E', U'\uFEDF'})
    EXPECT_TRUE(ar->Provides(c)) << std::hex << static_cast<unsigned>(c);
  // Cyrillic, Turkish and Polish letters come from the standard family.
  for (char32_t c : {U'Ж', U'я', U'ğ', U'İ', U'ı', U'ş', U'ł', U'ą', U'ę', U'ż'})
    EXPECT_TRUE(std->Provides(c)) << std::hex << static_cast<unsigned>(c);
  // Latin inside Arabic text falls back to the standard font.
  EXPECT_FALSE(ar->Provides(U'Q'));
  EXPECT_FLOAT_EQ(ar->Advance(U'Q', 20, 0), std->Advance(U'Q', 20, 0));
}

TEST_F(UiTest, MeasurementAddsUpAndScalesWithSize) {
  auto* t = MakeText(canvas, "Hello", 20, {1000, 100});
  float w = t->GetStringWidth("Hello");
  EXPECT_GT(w, 20.0f);
  EXPECT_NEAR(t->GetStringWidth("He") + t->GetStringWidth("llo"), w, 1e-3f);
  EXPECT_NEAR(t->preferredWidth(), w, 1e-3f);
  t->fontSize = 40;
  EXPECT_NEAR(t->preferredWidth(), 2 * w, 1e-3f);
  EXPECT_NEAR(t->textBounds().width, 2 * w, 1e-3f);
  // Markup takes no room; bold is wider.
  t->text = "<b>Hello</b>";
  float bold = t->preferredWidth();
  EXPECT_GT(bold, 2 * w);
  t->supportRichText = false;
  EXPECT_GT(t->preferredWidth(), bold);
}

TEST_F(UiTest, WrappingAlignmentAndTruncation) {
  auto* t = MakeText(canvas, "one two three four five six", 30, {200, 1000});
  const TextLayout& L = t->layout();
  ASSERT_GT(L.lines.size(), 1u);
  for (const TextLine& ln : L.lines) EXPECT_LE(ln.width, 200.0f + 1e-3f);
  // Lines break at spaces: every line but the first starts with a letter.
  for (size_t i = 1; i < L.lines.size(); ++i) EXPECT_NE(L.chars[L.lines[i].first].c, U' ');
  size_t lines = L.lines.size();
  EXPECT_NEAR(t->preferredHeight(), L.height, 1e-3f);
  // Right alignment puts each line's end at the box's right edge.
  t->alignment = TextAnchor::UpperRight;
  for (const TextLine& ln : t->layout().lines) EXPECT_NEAR(ln.x + ln.width, 200.0f, 1e-3f);
  // A box two lines high keeps two lines; overflow keeps all.
  float two = t->layout().lines[1].top + t->layout().lines[1].ascent + t->layout().lines[1].descent;
  t->rectTransform().sizeDelta.y = two + 1;
  EXPECT_EQ(t->layout().lines.size(), 2u);
  t->verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(t->layout().lines.size(), lines);
  // No wrapping: one line, wider than the box.
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(t->layout().lines.size(), 1u);
  EXPECT_GT(t->layout().width, 200.0f);
  // A word wider than the box is broken between characters.
  t->horizontalOverflow = HorizontalWrapMode::Wrap;
  t->text = "Supercalifragilistic";
  EXPECT_GT(t->layout().lines.size(), 1u);
}

TEST_F(UiTest, BestFitPicksTheLargestSizeThatFits) {
  auto* t = MakeText(canvas, "Best fit shrinks this line", 80, {400, 60});
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 8;
  t->resizeTextMaxSize = 80;
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  int s = t->fontSizeUsed();
  EXPECT_GT(s, 8);
  EXPECT_LT(s, 80);
  auto* probe = MakeText(canvas, t->text, s, {400, 60});
  probe->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_LE(probe->preferredWidth(), 400.0f);
  probe->fontSize = s + 1;
  EXPECT_GT(probe->preferredWidth(), 400.0f);
  // A short text stops at the maximum; an impossible one at the minimum.
  t->text = "Hi";
  t->rectTransform().sizeDelta = {400, 400};
  EXPECT_EQ(t->fontSizeUsed(), 80);
  t->text = std::string(500, 'W');
  t->rectTransform().sizeDelta = {50, 10};
  EXPECT_EQ(t->fontSizeUsed(), 8);
  // Wrapping: a long word shrinks rather than breaking in two (a button's "Backgrounds").
  t->horizontalOverflow = HorizontalWrapMode::Wrap;
  t->text = "Backgrounds";
  t->rectTransform().sizeDelta = {150, 120};
  t->resizeTextMaxSize = 40;
  const TextLayout& fit = t->layout();
  EXPECT_EQ(fit.lines.size(), 1u);
  EXPECT_LE(fit.width, 150.0f + 1e-3f);
}

TEST_F(UiTest, RichTextTagsAndLiterals) {
  std::vector<std::string> links;
  auto cs = ParseText("a<b>b<i>c</i></b><color=#ff0000>d</color><size=40>e</size><link=x>f</link></b><q>", 20, 0, true,
                      &links);
  std::u32string s;
  for (auto& c : cs) s += c.c;
  EXPECT_EQ(s, U"abcdef</b><q>");
  EXPECT_EQ(cs[1].style, kBold);
  EXPECT_EQ(cs[2].style, kBoldItalic);
  EXPECT_TRUE(cs[3].hasColor);
  EXPECT_FLOAT_EQ(cs[3].color.r, 1.0f);
  EXPECT_FLOAT_EQ(cs[4].size, 40.0f);
  EXPECT_EQ(cs[5].link, 0);
  EXPECT_EQ(links, std::vector<std::string>{"x"});
  EXPECT_EQ(cs[6].link, -1);
  // Bad values stay literal.
  cs = ParseText("<size=big>x", 20, 0, true, &links);
  EXPECT_EQ(cs.size(), 11u);
  // Plain mode keeps every character.
  EXPECT_EQ(ParseText("<b>x</b>", 20, 0, false, nullptr).size(), 8u);
}

TEST_F(UiTest, ArabicWordWrapBreaksWhereTheTextDoes) {
  InstallArabicText();
  RTLService::TextStyle style;
  style.fontSize = 30;
  style.alignment = RTLService::TextAnchor::UpperRight;
  style.wordWrap = true;
  std::string text = "one two three four five six seven eight";
  auto pieces = RTLService::RTL::BreakLines(text, {0, 0, 220, 300}, style);
  auto* t = MakeText(canvas, text, 30, {220, 300});
  t->alignment = TextAnchor::UpperRight;
  const TextLayout& L = t->layout();
  ASSERT_EQ(pieces.size(), L.lines.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::u32string line;
    for (int k = L.lines[i].first; k < L.lines[i].first + L.lines[i].count; ++k) line += L.chars[k].c;
    std::string got = EncodeUtf8(line);
    while (!got.empty() && got.back() == ' ') got.pop_back();
    std::string want = pieces[i];
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(got, want) << "line " << i;
  }
  RTLService::RTL::SetTextMeasurer(nullptr);
}

TEST_F(UiTest, CaretPositionsFollowTheCharacters) {
  auto* t = MakeText(canvas, "ab\ncd", 30, {500, 300});
  float lh = 0;
  Vec2 p0 = t->CaretPosition(0, &lh);
  Vec2 p1 = t->CaretPosition(1);
  Vec2 p3 = t->CaretPosition(3);
  Vec2 end = t->CaretPosition(5);
  EXPECT_GT(lh, 30.0f);
  EXPECT_NEAR(p1.x - p0.x, t->GetStringWidth("a"), 1e-3f);
  EXPECT_FLOAT_EQ(p3.x, p0.x);
  EXPECT_LT(p3.y, p0.y);
  EXPECT_NEAR(end.x - p3.x, t->GetStringWidth("cd"), 1e-3f);
  EXPECT_EQ(t->CharacterAt({p1.x + 1, p1.y - lh / 2}), 1);
}

TEST_F(UiTest, DamagedTextStaysBoundedAndDrawable) {
  // Invalid UTF-8 reads as replacement characters.
  auto cs = ParseText(std::string("a\xff\xc3(b\xe2\x82"), 20, 0, true, nullptr);
  std::u32string s;
  for (auto& c : cs) s += c.c;
  EXPECT_EQ(s, U"a\uFFFD\uFFFD(b\uFFFD\uFFFD");
  // Nesting deeper than the tag stacks hold turns the extra tags into text, not recursion.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<b>";
  deep += "x";
  cs = ParseText(deep, 20, 0, true, nullptr);
  EXPECT_GT(cs.size(), 1000u);
  EXPECT_EQ(cs.back().c, U'x');
  EXPECT_EQ(cs.back().style, kBold);
  // A long unterminated tag is text.
  cs = ParseText("<" + std::string(10000, 'a'), 20, 0, true, nullptr);
  EXPECT_EQ(cs.size(), 10001u);
  // Absurd sizes are refused; the text still lays out and draws.
  auto* t = Build::Text(canvas, "T", "<size=99999999>big</size>" + deep, 20, Color::white(), {0, 0}, {400, 100});
  t->verticalOverflow = VerticalWrapMode::Overflow;
  Frame();
  EXPECT_FALSE(t->layout().lines.empty());
  EXPECT_EQ(t->layout().chars.front().c, U'<');
}
