// The page renderer against golden pictures, its caps on outside input and its addresses.
// Regenerate the pictures: SS_UPDATE_GOLDEN=1 ./webview_tests --gtest_filter='HtmlPageGolden*'
#include <fribidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Utf8.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"
#include "startup/webview/HtmlPage.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;
using webview::HtmlPage;

namespace {

fs::path Source(const std::string& rel) { return fs::path(SS_SOURCE_DIR) / "tests/webview" / rel; }

std::string Read(const fs::path& p) {
  std::string s;
  engine::Paths::ReadFile(p, s);
  return s;
}

// Width, height and scrollY are in CSS pixels, while the picture is scale times larger: 200 by 80
// at scale 2 paints into 400 by 160. Layout comes first because Paint draws what it arranged. The
// buffer starts as transparent black.
engine::Image Render(HtmlPage& page, int width, int height, float scrollY = 0, float scale = 1) {
  page.Layout(width, height);
  engine::Image img;
  img.width = static_cast<int>(width * scale);
  img.height = static_cast<int>(height * scale);
  img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  page.Paint(img, scrollY, scale);
  return img;
}

// Same size, and almost every pixel within a small distance (font rasterisers differ a little).
void ExpectGolden(const engine::Image& got, const std::string& name) {
  fs::path golden = Source("golden/" + name + ".png");
  // GTEST_SKIP returns from this helper only, so the calling test still runs its remaining checks
  // although it is reported as skipped.
  if (std::getenv("SS_UPDATE_GOLDEN")) {
    ASSERT_TRUE(engine::SavePng(golden, got));
    GTEST_SKIP() << "written " << golden;
  }
  engine::Image want;
  ASSERT_TRUE(engine::LoadPng(golden, want)) << "missing " << golden;
  // The loop below indexes both pictures with one offset, so a size mismatch has to leave the
  // function here.
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  size_t off = 0;
  for (size_t i = 0; i < got.rgba.size(); i += 4) {
    int d = 0;
    // A pixel's distance is its largest difference in red, green or blue; alpha is not compared.
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(got.rgba[i + c]) - int(want.rgba[i + c])));
    if (d > 48) ++off;
  }
  // The limit is half a percent of the pixels. A 480 by 560 picture has 268800, so fewer than 1344
  // may be off.
  EXPECT_LT(off, got.rgba.size() / 4 / 200) << name << ": " << off << " pixels differ";
  // HasFailure covers the whole test so far, so an earlier failed check also leaves the rendered
  // picture in the build directory for comparison.
  if (::testing::Test::HasFailure()) engine::SavePng(fs::path(SS_BINARY_DIR) / (name + "-got.png"), got);
}

// Whether any pixel in the row band [y0, y1) of the picture is dark (text).
bool DarkIn(const engine::Image& img, int x0, int x1, int y0, int y1) {
  // The ranges are clamped to the picture, so a band may reach past its edges. Blue is not tested,
  // which lets dark blue ink count as text.
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x)
      if (img.at(x, y)[0] < 110 && img.at(x, y)[1] < 110) return true;
  return false;
}

// Tests that paint use this fixture; those that only load, lay out or resolve addresses are plain
// TESTs.
class HtmlPageGolden : public sstest::EngineTest {};

}  // namespace

TEST_F(HtmlPageGolden, HeadingsParagraphsListsLinksAndAPictureFromThePageFolder) {
  HtmlPage page;
  ASSERT_TRUE(page.Load(Read(Source("pages/basic.html")), webview::FileUrl(Source("pages/basic.html").string())));
  EXPECT_EQ(page.title(), "Basic");
  // The page names the pictures it wants and the caller supplies their bytes under the same
  // address. This happens before Render so that the layout can take in the picture's size.
  auto wanted = page.TakeImageRequests();
  ASSERT_EQ(wanted.size(), 1u);
  EXPECT_EQ(webview::FilePathOf(wanted[0]), Source("pages/box.png").string());
  EXPECT_TRUE(page.SetImageData(wanted[0], Read(Source("pages/box.png"))));
  engine::Image img = Render(page, 480, 560);
  ExpectGolden(img, "basic");
  // The page's script did not run: the heading is still there at the top.
  EXPECT_TRUE(DarkIn(img, 0, 480, 16, 60));
}

TEST_F(HtmlPageGolden, LongPageScrolledToAnAnchor) {
  std::string html = "<html><body>";
  for (int i = 0; i < 60; ++i) html += "<p>Filler paragraph " + std::to_string(i) + "</p>";
  html += "<h2 id='target'>The target heading</h2><p>After the target.</p>";
  for (int i = 0; i < 20; ++i) html += "<p>More " + std::to_string(i) + "</p>";
  html += "</body></html>";
  HtmlPage page;
  ASSERT_TRUE(page.Load(html, "https://pages.test/long.html"));
  page.Layout(400, 300);
  auto top = page.AnchorTop("target");
  ASSERT_TRUE(top.has_value());
  // Sixty filler paragraphs of more than 30 pixels each put the heading below 1800.
  EXPECT_GT(*top, 60 * 30);
  // More than one view height remains under the heading, so it can be scrolled to the very top of
  // the view.
  EXPECT_LT(*top, page.height() - 300);
  EXPECT_FALSE(page.AnchorTop("nowhere").has_value());
  ExpectGolden(Render(page, 400, 300, static_cast<float>(*top)), "long-anchor");
}

TEST_F(HtmlPageGolden, ArabicPageReadsRightToLeft) {
  HtmlPage page;
  ASSERT_TRUE(page.Load(Read(Source("pages/arabic.html")), "file:///pages/arabic.html"));
  EXPECT_TRUE(page.rtl());
  engine::Image img = Render(page, 480, 240);
  ExpectGolden(img, "arabic");
  // Text hugs the right edge; the left half of the heading's line stays blank.
  EXPECT_TRUE(DarkIn(img, 300, 470, 20, 70));
  EXPECT_FALSE(DarkIn(img, 0, 150, 20, 70));
}

TEST_F(HtmlPageGolden, ScaleDrawsTheSameLayoutSharper) {
  HtmlPage page;
  ASSERT_TRUE(page.Load("<p>Scale</p>", "file:///x.html"));
  engine::Image one = Render(page, 200, 80, 0, 1);
  engine::Image two = Render(page, 200, 80, 0, 2);
  // The word starts at the body margin either way.
  EXPECT_TRUE(DarkIn(one, 16, 30, 16, 40));
  // At scale 2 the band from the first picture doubles, and the margin of 16 CSS pixels becomes
  // 32, which leaves columns 0 to 29 blank.
  EXPECT_TRUE(DarkIn(two, 32, 60, 32, 80));
  EXPECT_FALSE(DarkIn(two, 0, 30, 0, 160));
}

TEST(HtmlPageLimits, OversizedAndDeepPagesAreRefusedWithOneLogLine) {
  struct Case {
    const char* name;
    std::string html;
    bool ok;
  };
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<div>";
  std::string paragraphs;  // unclosed <p> do not nest
  for (int i = 0; i < 5000; ++i) paragraphs += "<p>x";
  // The NUL case passes its length, 10, because a plain C string would end at the NUL. In the
  // script case, tags inside the script are text until the upper-case end tag; 500 characters of
  // the deep string then add 100 divs, a depth that is accepted.
  const Case cases[] = {
      {"over 8 MB", std::string(8u * 1024u * 1024u + 1, 'a'), false},
      {"deep nesting", deep, false},
      {"many unclosed paragraphs", paragraphs, true},
      {"nul bytes", std::string("<p>a\0b</p>", 10), false},
      {"empty", "", true},
      {"scripts that hide tags", "<script>for(;;){} </div><div></SCRIPT><div>" + deep.substr(0, 500) + "</script>",
       true},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps one page's warnings out of the next count.
    sstest::LogCapture log;
    HtmlPage page;
    EXPECT_EQ(page.Load(c.html, "https://pages.test/"), c.ok) << c.name;
    EXPECT_EQ(log.count(engine::LogType::Warning), c.ok ? 0 : 1) << c.name;
    // Accepted pages are laid out as well, so the 5000 paragraphs must get through layout and not
    // just parsing.
    if (c.ok) page.Layout(300, 200);
  }
}

TEST(HtmlPageLimits, HugePictureIsClippedOnceAndOtherSourcesAreNotAsked) {
  HtmlPage page;
  webview::PageLimits limits;
  // A limit of 16 makes the small test picture count as oversized.
  limits.maxImageSide = 16;
  ASSERT_TRUE(
      page.Load("<img src='box.png'><img src='box.png?again'><img src='https://elsewhere.test/x.png'>"
                "<img src='/same.png'>",
                "https://pages.test/dir/page.html", limits));
  auto wanted = page.TakeImageRequests();
  // Four pictures are named but three are asked for: the one from another host is dropped, while
  // the same file with a query counts as its own request.
  ASSERT_EQ(wanted.size(), 3u);
  EXPECT_EQ(wanted[0], "https://pages.test/dir/box.png");
  EXPECT_EQ(wanted[2], "https://pages.test/same.png");
  sstest::LogCapture log;
  std::string png = Read(Source("pages/box.png"));
  EXPECT_TRUE(page.SetImageData(wanted[0], png));
  EXPECT_TRUE(page.SetImageData(wanted[1], png));
  // Both box pictures exceed the limit, yet the page warns once. The count is read before the
  // broken data goes in, so anything logged for that does not matter.
  EXPECT_EQ(log.count(engine::LogType::Warning), 1);
  EXPECT_FALSE(page.SetImageData(wanted[2], "not a png"));
  page.Layout(300, 200);
  // The bound is 56: 16 for the clipped picture, 16 of margin above and below, and 8 to spare.
  EXPECT_LE(page.height(), 16 + 2 * 16 + 8);
}

TEST(HtmlPageAddresses, EscapingAndResolving) {
  const std::string path = "/data dir/a#b%c/English.html";
  std::string url = webview::FileUrl(path);
  // The percent sign is escaped too, so that decoding gives back the exact path and does not take
  // "%c" for an escape.
  EXPECT_EQ(url, "file:///data%20dir/a%23b%25c/English.html");
  EXPECT_EQ(webview::FilePathOf(url), path);
  // The fragment is cut off at the literal '#', while the escaped %23 stays part of the path.
  EXPECT_EQ(webview::FilePathOf(url + "#textBox_tou_a"), path);
  EXPECT_EQ(webview::FilePathOf("https://x/"), "");
  // An escaped NUL makes the whole address yield no path.
  EXPECT_EQ(webview::FilePathOf("file:///a%00b"), "");

  HtmlPage page;
  // An empty page is enough here, since Resolve needs only the base address. A fragment reference
  // keeps the base's query; a relative path drops both query and fragment.
  ASSERT_TRUE(page.Load("", "https://pages.test/en/agreement/?x=1#top"));
  struct Case {
    const char* ref;
    const char* want;
  } cases[] = {
      {"#textBox_tou_a", "https://pages.test/en/agreement/?x=1#textBox_tou_a"},
      {"pic.png", "https://pages.test/en/agreement/pic.png"},
      {"../../up/../x.png", "https://pages.test/x.png"},
      {"/root.png", "https://pages.test/root.png"},
      {"//other.test/a", "https://other.test/a"},
      {"javascript:alert(1)", ""},
      {"mailto:a@b.c", ""},
      {"HTTPS://Else.test/", "HTTPS://Else.test/"},
  };
  // For "../../up/../x.png" the base folder is /en/agreement/: two steps up reach the root, "up/"
  // is entered and left again, and /x.png remains.
  for (const Case& c : cases) EXPECT_EQ(page.Resolve(c.ref), c.want) << c.ref;
  // An address with user info has no origin. Otherwise the host is lower-cased and the port kept,
  // whereas Resolve leaves the case of an absolute address alone.
  EXPECT_EQ(webview::OriginOf("https://User@host/"), "");
  EXPECT_EQ(webview::OriginOf("http://Host:8080/a"), "http://host:8080");
}

TEST(AgreementPages, EveryCopyHasTheFourSectionsInOrderAndItsDirection) {
  // The bundled English page is checked first, then the seven server copies, of which only Arabic
  // is expected to be right to left.
  std::vector<std::pair<fs::path, bool>> pages{{fs::path(SS_SOURCE_DIR) / "assets/Agreements/English.html", false}};
  for (const char* lang : {"English", "Arabic", "French", "German", "Dutch", "Italian", "Spanish"})
    pages.emplace_back(Source(std::string("server/agreement/") + lang + "/index.html"), std::string(lang) == "Arabic");
  for (const auto& [file, rtl] : pages) {
    HtmlPage page;
    ASSERT_TRUE(page.Load(Read(file), webview::FileUrl(file.string()))) << file;
    page.Layout(640, 480);
    EXPECT_EQ(page.rtl(), rtl) << file;
    // Starting at -1 lets the first section sit at 0; after that each must lie strictly lower than
    // the one before.
    int last = -1;
    for (const char* id : {"textBox_priv_a", "textBox_tou_a", "textBox_analytics_a", "textBox_ads_a"}) {
      auto top = page.AnchorTop(id);
      ASSERT_TRUE(top.has_value()) << file << " " << id;
      EXPECT_GT(*top, last) << file << " " << id;
      last = *top;
      // Each section also needs a link pointing to it that has a box in the layout.
      EXPECT_TRUE(page.LinkBox(std::string("#") + id).has_value()) << file << " " << id;
    }
  }
}

// Word order of one right-to-left line against FriBidi, the reference bidi implementation:
// Arabic words right to left, an English phrase and a number each kept in their own order.
TEST_F(HtmlPageGolden, RightToLeftWordOrderMatchesFriBidi) {
  const std::string line =
      "\xD9\x86\xD8\xAD\xD9\x81\xD8\xB8 \xD8\xA7\xD9\x84\xD9\x82\xD8\xB5\xD8\xB5 Noto Sans Arabic "
      "\xD8\xB9\xD9\x84\xD9\x89 2026 \xD9\x87\xD8\xB0\xD8\xA7 storystage \xD9\x81\xD9\x82\xD8\xB7";
  HtmlPage page;
  ASSERT_TRUE(page.Load("<html dir='rtl'><body><p>" + line + "</p></body></html>", "file:///rtl.html"));
  // Recording is switched on before Render because the words are collected while painting.
  page.RecordWords(true);
  Render(page, 900, 100);
  std::vector<HtmlPage::PaintedWord> got = page.paintedWords();
  // Sorting by left edge gives the visual order whatever order the words were painted in. It works
  // only on a single line, hence the 900 pixel width.
  std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
  std::vector<std::string> ours;
  for (const auto& w : got) ours.push_back(w.text);

  // FriBidi: each logical word's leftmost visual position, in a right-to-left paragraph.
  std::u32string u = engine::DecodeUtf8(line);
  // FriBidi takes one code point per element, so the line is decoded from UTF-8 first and
  // positions count characters, not bytes.
  std::vector<FriBidiChar> logical(u.begin(), u.end());
  std::vector<FriBidiStrIndex> toVisual(logical.size());
  FriBidiParType base = FRIBIDI_PAR_RTL;
  ASSERT_TRUE(fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base, nullptr,
                              toVisual.data(), nullptr, nullptr));
  std::vector<std::pair<int, std::string>> byVisual;
  size_t start = 0;
  while (start < u.size()) {
    size_t end = u.find(U' ', start);
    if (end == std::u32string::npos) end = u.size();
    int left = 1 << 30;
    // In a right-to-left word the first character is the rightmost one, so the minimum over the
    // whole word is needed to find its left edge.
    for (size_t i = start; i < end; ++i) left = std::min(left, static_cast<int>(toVisual[i]));
    byVisual.emplace_back(left, engine::EncodeUtf8(u.substr(start, end - start)));
    // Skips the space; after the last word start passes the end of the text and the loop stops.
    start = end + 1;
  }
  std::sort(byVisual.begin(), byVisual.end());
  std::vector<std::string> peer;
  for (const auto& [pos, w] : byVisual) peer.push_back(w);
  // Only the order of the words is compared, since FriBidi counts in characters and the page in
  // pixels.
  EXPECT_EQ(ours, peer);
}
