// The page view and the agreements through real input: the legal scene on a first start, the
// terms popup until it is accepted, the agreement page online (loopback content server), offline,
// after a 404 and from a server that never answers, links inside and outside the page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/LegalScene.h"
#include "app/MainScene.h"
#include "engine/core/Engine.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/UiBuild.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/SceneLoaders.h"
#include "startup/Agreements.h"
#include "startup/webview/PageView.h"
#include "tests/net/TestServer.h"
#include "tests/support/EngineReset.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Touch.h"

namespace fs = std::filesystem;
using namespace engine;
using Anchor = OrlixPopupAgreementManager::Anchor;

namespace {

constexpr double kFrame = 1.0 / 30;

std::string Read(const fs::path& p) {
  std::string s;
  Paths::ReadFile(p, s);
  return s;
}

class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sstest::ResetEngine();
    fs::create_directories(dir.path / "data");
    Paths::SetDataDir(dir.path / "data");
    Prefs::SetFile(dir.path / "data/prefs.json");
    const char* built = std::getenv("SS_ASSETS_DIR");
    Paths::SetAssetsDir(built ? fs::path(built) : fs::path(SS_BINARY_DIR) / "assets");
    Reachability::SetOverride(NetworkReachability::NotReachable);
    Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    sstest::ResetEngine();
    RenderPipeline::Uninstall();
    OrlixPopupAgreementManager::ExternalLinkOpener() = {};
    Reachability::SetOverride(std::nullopt);
    Paths::SetAssetsDir({});
    Paths::SetDataDir({});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(kFrame);
  }
  // Frames with a short real pause, so loopback transfers move, until `done`.
  bool Until(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Engine::Get().Step(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Input pixels (y up) of a UI object's centre.
  static Vec2 Centre(SceneObject* o) {
    ui::Canvas::UpdateAll();
    auto* rt = o->GetComponent<ui::RectTransform>();
    Affine2D a;
    if (!rt || !rt->PixelAffine(a)) return {-1, -1};
    Vec2 p = a.Apply(rt->rect().center());
    return {p.x, static_cast<float>(Screen::height()) - p.y};
  }
  // Input pixels of a page point (CSS pixels from the page's top) as the view shows it now.
  static Vec2 PagePoint(webview::PageView* v, float cssX, float cssY) {
    ui::Canvas::UpdateAll();
    auto* rt = v->root()->transform().Find("Viewport/Page")->object().GetComponent<ui::RectTransform>();
    Affine2D a;
    rt->PixelAffine(a);
    Rect r = rt->rect();
    Vec2 local{r.x + cssX * v->unitsPerCssPx(), r.yMax() - (cssY - v->scrollY()) * v->unitsPerCssPx()};
    Vec2 p = a.Apply(local);
    return {p.x, static_cast<float>(Screen::height()) - p.y};
  }
  void Tap(Vec2 px) {
    touch.Tap(px);
    Frames(1);
  }
  void Tap(SceneObject* o) { Tap(Centre(o)); }
  void Click(Vec2 px) {
    touch.Click(px);
    Frames(1);
  }
  // The terms popup, once it is shown and nothing (the intro video) lies over it.
  bool PopupOnTop(SceneObject*& popup) {
    return Until(
        [&] {
          popup = Find("TermsPopup");
          if (!popup || !popup->activeInHierarchy()) return false;
          auto hits = ui::RaycastAll(Centre(Find("TermsPopup/Card")));
          return !hits.empty() && hits.front().gameObject == Find("TermsPopup/Card");
        },
        600);
  }
  static SceneObject* Find(const std::string& path) {
    for (auto* c : ui::Canvas::RootCanvases())
      if (auto* t = c->transform().Find(path)) return &t->object();
    return nullptr;
  }
  static webview::PageView* View() { return OrlixPopupAgreementManager::_webView.get(); }
  // The page shown and settled (its anchor navigation done).
  bool PageShown() {
    bool ok = Until([] { return View() && View()->visible() && !View()->loading(); });
    Frames(20);
    return ok && View()->visible();
  }
  static float AnchorTop(Anchor a) {
    float top = static_cast<float>(View()->page().AnchorTop(OrlixPopupAgreementManager::AnchorName(a)).value_or(-1));
    float maxY = std::max(0.0f, static_cast<float>(View()->page().height()) - View()->viewHeightCss());
    return std::min(top, maxY);
  }
  void CloseThePage() {
    Tap(&View()->closeButton()->object());
    Frames(30);
    ASSERT_FALSE(View()->root()->activeSelf());
  }
  void StartApp() {
    sstest::ResetEngine();
    app::RegisterLegalScene();
    app::RegisterMainScene();
    Engine::Get().LoadSceneNow(app::kLegalSceneName);
    Frames(3);
  }

  sstest::TempDir dir{"ss_webview"};
  sstest::Touch touch{[this] { Frames(1); }};
};

class AgreementJourney : public PageFixture {};
class PageViewInput : public PageFixture {};

}  // namespace

TEST_F(AgreementJourney, FirstStartLegalSceneThenTermsPopupUntilAccepted) {
  Prefs::SetString("language_Set", "English");  // the language grid before the agreements was answered
  StartApp();
  ASSERT_EQ(Engine::Get().activeScene().name(), app::kLegalSceneName);
  SceneObject* agreements = Find("Agreements");
  ASSERT_NE(agreements, nullptr);

  // The privacy notice from the legal scene, offline: the built-in English page at its section.
  Tap(Find("Agreements/Card/Privacy"));
  EXPECT_TRUE(OrlixPopupAgreementManager::ActivityIndicatorShown() || View()->visible());
  ASSERT_TRUE(PageShown());
  EXPECT_TRUE(View()->url().find("Agreements/English.html") != std::string::npos) << View()->url();
  EXPECT_NEAR(View()->scrollY(), AnchorTop(Anchor::textBox_priv_a), 1.0f);
  EXPECT_FALSE(OrlixPopupAgreementManager::ActivityIndicatorShown());
  CloseThePage();

  // The screen behind is usable again, by keyboard too: Tab to continue, Return ends the scene.
  for (const char* key : {"Tab", "Tab", "Tab", "Return"}) {
    sstest::QueueKey(InputFrame::Kind::KeyDown, key);
    Frames(1);
    sstest::QueueKey(InputFrame::Kind::KeyUp, key);
    Frames(1);
  }
  Frames(3);
  ASSERT_EQ(Engine::Get().activeScene().name(), SkipScene::kMainScene);
  EXPECT_EQ(Prefs::GetInt("SEEN_GDPR"), 1);

  // After the intro video the terms popup; its rich-text link opens the terms section.
  SceneObject* popup = nullptr;
  ASSERT_TRUE(PopupOnTop(popup));
  Frames(30);
  Tap(Find("TermsPopup/Card/TermsLink"));
  ASSERT_TRUE(PageShown());
  EXPECT_NEAR(View()->scrollY(), AnchorTop(Anchor::textBox_tou_a), 1.0f);
  // The keys belong to the page while it is shown: Tab and Return do not reach the popup's
  // buttons under it; Escape closes the page and leaves the popup.
  for (const char* key : {"Tab", "Tab", "Return", "Escape"}) {
    sstest::QueueKey(InputFrame::Kind::KeyDown, key);
    Frames(1);
    sstest::QueueKey(InputFrame::Kind::KeyUp, key);
    Frames(1);
  }
  Frames(30);
  EXPECT_FALSE(View()->root()->activeSelf());
  EXPECT_NE(Prefs::GetString("gdpr_accepted"), "done");
  EXPECT_TRUE(popup->activeInHierarchy());
  Tap(Find("TermsPopup/Card/ReadTerms"));
  ASSERT_TRUE(PageShown());
  CloseThePage();
  EXPECT_TRUE(popup->activeInHierarchy());

  // Quit before continue: the next start skips the legal scene and shows the popup again.
  StartApp();
  ASSERT_EQ(Engine::Get().activeScene().name(), SkipScene::kMainScene);
  ASSERT_TRUE(PopupOnTop(popup));
  Frames(30);
  Tap(Find("TermsPopup/Card/Continue"));
  Frames(5);
  EXPECT_EQ(Prefs::GetString("gdpr_accepted"), "done");
  EXPECT_TRUE(popup->activeInHierarchy());  // the second step: the way in
  Tap(Find("TermsPopup/Card2/Start"));
  Frames(60);
  EXPECT_FALSE(popup->activeInHierarchy());

  // Accepted: no popup any more.
  StartApp();
  Frames(300);
  popup = Find("TermsPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->activeInHierarchy());
}

TEST_F(AgreementJourney, OnlinePageFollowsTheLanguageAndFailuresShowTheBuiltInPage) {
  sstest::TestServer server;
  const fs::path pages = fs::path(SS_SOURCE_DIR) / "tests/webview/server/agreement";
  for (const char* lang : {"English", "Arabic"})
    server.Set(std::string("/agreement/") + lang + "/",
               sstest::Answer(200, Read(pages / lang / "index.html"), "text/html; charset=utf-8"));
  server.Set("/agreement/Missing/", sstest::Answer(404, "not here"));
  server.Set("/agreement/Silent/", sstest::Hang());
  Prefs::SetInt("SEEN_GDPR", 1);
  Prefs::SetString("first_use_new", "done");
  Prefs::SetString("gdpr_accepted", "done");
  StartApp();
  ASSERT_EQ(Engine::Get().activeScene().name(), SkipScene::kMainScene);
  Frames(120);
  Reachability::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);

  // The text store's term holds the online address per language, as a content server's copy
  // of the store does (the built-in copy leaves it empty).
  LocalisationManager* lm = LocalisationManager::instance();
  ASSERT_NE(lm, nullptr);
  LocalisedAsset* term = lm->GetAsset("Pelmo/AgreementURL");
  ASSERT_NE(term, nullptr);
  EXPECT_EQ(term->m_data.getString(LanguageId::English).value_or("?"), "none");
  struct Address {
    LanguageId lang;
    const char* path;
  } addresses[] = {{LanguageId::English, "/agreement/English"},
                   {LanguageId::Arabic, "/agreement/Arabic"},
                   {LanguageId::French, "/agreement/Missing"},
                   {LanguageId::German, "/agreement/Silent"}};
  for (const Address& a : addresses) {
    LocalisedInfo* info = term->m_data.GetInfo(a.lang);
    ASSERT_NE(info, nullptr);
    info->m_text = server.url(a.path);
  }
  LocalWebpage* webpage = LocalWebpage::instance();
  ASSERT_NE(webpage, nullptr);

  // The settings' privacy entry: the translated address plus "/", the section at the top.
  webpage->ShowPrivacy();
  ASSERT_TRUE(PageShown());
  EXPECT_EQ(View()->url(), server.url("/agreement/English/"));
  EXPECT_EQ(server.hits("/agreement/English/"), 1);
  EXPECT_FALSE(OrlixPopupAgreementManager::_instance->showingBuiltIn());
  float top = AnchorTop(Anchor::textBox_priv_a);
  EXPECT_GT(top, 100.0f);
  EXPECT_NEAR(View()->scrollY(), top, 1.0f);
  // Read from the rendered frame: the section's heading (dark blue) is in the band just under
  // the close bar, and the page's first heading is not.
  RenderPipeline::Install(MakeSoftwareRenderer(1280, 720));
  Frames(1);
  Image frame = RenderPipeline::renderer()->ReadFrame();
  RenderPipeline::Uninstall();
  auto headingInk = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < frame.width / 2; ++x) {
        const uint8_t* p = frame.at(x, y);
        if (p[2] > 90 && p[2] < 160 && p[0] < 60 && p[1] < 90) ++n;
      }
    return n;
  };
  const int barBottom = static_cast<int>(webview::PageView::kToolbarHeight * 720 / 1080.0f);
  EXPECT_GT(headingInk(barBottom, barBottom + 60), 50);
  CloseThePage();

  // Arabic: the Arabic copy, right to left.
  lm->SetLanguage(LanguageId::Arabic);
  webpage->ShowPrivacy();
  ASSERT_TRUE(PageShown());
  EXPECT_EQ(View()->url(), server.url("/agreement/Arabic/"));
  EXPECT_TRUE(View()->page().rtl());
  CloseThePage();

  // A 404, then a server that never answers: the built-in page takes their place, spinner off.
  struct Case {
    LanguageId lang;
    int frames;
  } cases[] = {{LanguageId::French, 120}, {LanguageId::German, 330}};
  for (const Case& c : cases) {
    lm->SetLanguage(c.lang);
    webpage->ShowTerms();
    Frames(c.frames / 2);
    if (c.lang == LanguageId::German) EXPECT_FALSE(View()->visible());  // still waiting for an answer
    ASSERT_TRUE(PageShown());
    EXPECT_TRUE(OrlixPopupAgreementManager::_instance->showingBuiltIn());
    EXPECT_NE(View()->url().find("Agreements/English.html"), std::string::npos);
    EXPECT_FALSE(OrlixPopupAgreementManager::ActivityIndicatorShown());
    EXPECT_FALSE(View()->spinning());
    EXPECT_NEAR(View()->scrollY(), AnchorTop(Anchor::textBox_tou_a), 1.0f);
    CloseThePage();
  }

  // Offline: the built-in English page whatever the language.
  Reachability::SetOverride(NetworkReachability::NotReachable);
  lm->SetLanguage(LanguageId::Arabic);
  webpage->ShowAnalytics();
  ASSERT_TRUE(PageShown());
  EXPECT_NE(View()->url().find("Agreements/English.html"), std::string::npos);
  EXPECT_FALSE(View()->page().rtl());
}

TEST_F(PageViewInput, LinksScrollInsideTheRestWaitForTheCheckedOpener) {
  std::vector<std::string> opened;
  OrlixPopupAgreementManager::ExternalLinkOpener() = [&](const std::string& u) { opened.push_back(u); };
  fs::path page = dir.path / "a page #1 100%" / "page.html";
  fs::create_directories(page.parent_path());
  std::string html =
      "<html><body><p><a href='#far'>to the far end</a></p><p><a href='https://example.test/x'>out</a>"
      "</p><p><a href='http://example.test/plain'>plain</a></p><p><a href='other.html'>file</a></p>";
  for (int i = 0; i < 80; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  html += "<h2 id='far'>Far</h2>";
  for (int i = 0; i < 40; ++i) html += "<p>after " + std::to_string(i) + "</p>";
  html += "</body></html>";
  ASSERT_TRUE(Paths::WriteFileAtomic(page, html.data(), html.size()));

  Engine::Get().RegisterScene("Page", [](Scene&) {
    ui::Build::EventSystem();
    SceneObject* canvas = ui::Build::Canvas("Canvas");
    auto* v = webview::PageView::AddTo(canvas);
    v->SetFrame(0, 0, 1920, 1080);
    v->onExternalLink = [](const std::string& u) { OrlixPopupAgreementManager::ExternalLinkOpener()(u); };
  });
  Engine::Get().LoadSceneNow("Page");
  auto* v = Engine::Get().FindObjectOfType<webview::PageView>(true);
  ASSERT_NE(v, nullptr);
  int status = -1;
  v->OnPageFinished.Add([&](int s, std::string) { status = s; });
  v->Load(webview::FileUrl(page.string()));
  EXPECT_EQ(status, 200);  // the escaped address finds the file
  v->Show(true, webview::Edge::Bottom, 0.4f);
  Frames(20);

  // An in-page link scrolls to its element.
  auto box = v->page().LinkBox("#far");
  ASSERT_TRUE(box.has_value());
  Tap(PagePoint(v, box->x + 10.0f, box->y + box->h / 2.0f));
  float far = static_cast<float>(*v->page().AnchorTop("far"));
  EXPECT_NEAR(v->scrollY(), std::min(far, v->page().height() - v->viewHeightCss()), 1.0f);

  // Home, then the wheel and the keys move it and it settles (inertia).
  sstest::QueueKey(InputFrame::Kind::KeyDown, "Home");
  Frames(1);
  sstest::QueueKey(InputFrame::Kind::KeyUp, "Home");
  Frames(1);
  EXPECT_EQ(v->scrollY(), 0.0f);
  sstest::QueueKey(InputFrame::Kind::KeyDown, "PageDown");
  Frames(1);
  sstest::QueueKey(InputFrame::Kind::KeyUp, "PageDown");
  Frames(2);
  float moving = v->scrollY();
  Frames(90);
  EXPECT_GT(v->scrollY(), moving);  // still travelling after the key was let go
  EXPECT_NEAR(v->scrollY(), v->viewHeightCss() * 0.9f, v->viewHeightCss() * 0.25f);
  // The wheel turned down goes on down the page, turned up comes back.
  float beforeWheel = v->scrollY();
  sstest::Queue(InputFrame::Kind::MouseMove, 0, PagePoint(v, 300, v->scrollY() + 100));
  Frames(1);
  for (int i = 0; i < 3; ++i) {
    sstest::Queue(InputFrame::Kind::Wheel, 0, {0, -1});
    Frames(1);
  }
  Frames(60);
  EXPECT_GT(v->scrollY(), beforeWheel + 100);
  float wheeled = v->scrollY();
  sstest::Queue(InputFrame::Kind::Wheel, 0, {0, 1});
  Frames(60);
  EXPECT_LT(v->scrollY(), wheeled - 20);
  float beforeDrag = v->scrollY();
  Vec2 mid = PagePoint(v, 300, v->scrollY() + 200);
  touch.Drag(mid, mid + Vec2{0, 200}, 6);  // finger up: the page follows it down the page
  Frames(60);
  EXPECT_GT(v->scrollY(), beforeDrag + 100);

  // Links that leave the page: https waits for the opener; others stay closed.
  v->ScrollTo(0);
  Frames(2);
  for (const char* href : {"https://example.test/x", "http://example.test/plain", "other.html"}) {
    auto b = v->page().LinkBox(href);
    ASSERT_TRUE(b.has_value()) << href;
    Tap(PagePoint(v, b->x + 5.0f, b->y + b->h / 2.0f));
  }
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/x"});

  // Only location.replace('#ID') runs, as a scroll.
  v->EvaluateJavaScript("location.replace('#far');");
  EXPECT_GT(v->scrollY(), 100.0f);
  v->ScrollTo(0);
  for (const char* script : {"location.replace('https://evil.test/');", "alert(1)", "location.replace('#far'); x()"})
    v->EvaluateJavaScript(script);
  EXPECT_EQ(v->scrollY(), 0.0f);

  // The close bar hides the view with its slide and fade.
  Tap(&v->closeButton()->object());
  Frames(3);
  EXPECT_TRUE(v->root()->activeSelf());
  Frames(20);
  EXPECT_FALSE(v->root()->activeSelf());
  EXPECT_FALSE(v->visible());

  // Over http from the same scene (no start-up object here to drive transfers).
  sstest::TestServer server;
  server.Set("/p.html", sstest::Answer(200, "<p id='x'>served</p><img src='box.png'>", "text/html"));
  server.Set("/box.png",
             sstest::Answer(200, Read(fs::path(SS_SOURCE_DIR) / "tests/webview/pages/box.png"), "image/png"));
  v->Load(server.url("/p.html"));
  ASSERT_TRUE(Until([&] { return !v->loading(); }, 300));
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(v->page().AnchorTop("x").has_value());
  // The picture from the same server arrives later and the page grows around it.
  const int before = v->page().height();
  ASSERT_TRUE(Until([&] { return v->page().height() > before; }, 300));
  EXPECT_EQ(server.hits("/box.png"), 1);

  // A missing file answers 404; a page over the cap 413.
  v->Load(webview::FileUrl((dir.path / "nope.html").string()));
  EXPECT_EQ(status, 404);
  std::string big(8u * 1024u * 1024u + 10, ' ');
  ASSERT_TRUE(Paths::WriteFileAtomic(dir.path / "big.html", big.data(), big.size()));
  v->Load(webview::FileUrl((dir.path / "big.html").string()));
  EXPECT_EQ(status, 413);
}

TEST_F(PageViewInput, WebviewHelperShowsOncePerEnablingAndNeverOverAnotherScreen) {
  fs::path file = dir.path / "t&c #2.html";
  std::string html = "<p>terms</p>";
  ASSERT_TRUE(Paths::WriteFileAtomic(file, html.data(), html.size()));
  Event<> trigger;
  UI_WebviewHelper::TriggerSource() = &trigger;
  Engine::Get().RegisterScene("Helper", [](Scene&) {
    ui::Build::EventSystem();
    SceneObject* canvas = ui::Build::Canvas("Canvas");
    auto* v = webview::PageView::AddTo(canvas);
    v->SetFrame(0, 0, 1920, 1080);
    auto* page = Engine::Get().CreateObject("Handler")->AddComponent<LocalWebpage>();
    page->webview = Ref<webview::PageView>(v);
    ui::Build::Node(canvas, "Screen")->AddComponent<UI_WebviewHelper>();
  });
  Engine::Get().LoadSceneNow("Helper");
  auto* v = Engine::Get().FindObjectOfType<webview::PageView>(true);
  auto* helper = Engine::Get().FindObjectOfType<UI_WebviewHelper>(true);
  auto* page = LocalWebpage::instance();
  ASSERT_TRUE(v && helper && page);

  // A stored legal file with '&', ' ' and '#' in its name loads and shows.
  page->LoadLocalWebpage(file.string(), true);
  EXPECT_EQ(v->url(), webview::FileUrl(file.string()));
  EXPECT_TRUE(v->visible());
  v->Hide();
  Frames(20);

  // Enabled twice: still one listener. The trigger shows the page a second later, once.
  helper->object().SetActive(false);
  helper->object().SetActive(true);
  EXPECT_EQ(trigger.size(), 1u);
  trigger.Raise();
  trigger.Raise();
  Frames(20);
  EXPECT_FALSE(v->visible());
  Frames(20);
  EXPECT_TRUE(v->visible());
  EXPECT_EQ(trigger.size(), 0u);
  v->Hide();
  Frames(20);

  // Disabled while waiting: the wait ends and nothing appears over the next screen.
  helper->object().SetActive(false);
  helper->object().SetActive(true);
  trigger.Raise();
  Frames(10);
  helper->object().SetActive(false);
  EXPECT_EQ(trigger.size(), 0u);
  Frames(60);
  EXPECT_FALSE(v->visible());
  UI_WebviewHelper::TriggerSource() = nullptr;
}

TEST_F(PageViewInput, BuiltInCopyByDataPathAndGdprFinishedAsksOnlyForWhatIsMissing) {
  struct Case {
    const char* dataDir;
    bool obb;
  } cases[] = {{"plain", false}, {"main.OBB.files", true}, {"x.obb", true}};
  for (const Case& c : cases) {
    Paths::SetDataDir(dir.path / c.dataDir);
    std::string url = OrlixPopupAgreementManager::BuiltInAddress();
    EXPECT_EQ(url.find("Agreements_OBB/English_OBB.html") != std::string::npos, c.obb) << c.dataDir;
    EXPECT_TRUE(fs::exists(webview::FilePathOf(url))) << url;
  }
  Paths::SetDataDir(dir.path / "data");

  std::vector<std::string> asked;
  for (bool granted : {true, false}) {
    asked.clear();
    Prefs::DeleteKey("SEEN_GDPR");
    GDPRFinished::Hooks() = {[granted](const std::string&) { return granted; },
                             [&](const std::string& p) { asked.push_back(p); }};
    GDPRFinished f;
    f.OnGDPRScreenFinished();
    EXPECT_EQ(Prefs::GetInt("SEEN_GDPR"), 1);
    const std::vector<std::string> both{"android.permission.RECORD_AUDIO", "android.permission.WRITE_EXTERNAL_STORAGE"};
    EXPECT_EQ(asked, granted ? std::vector<std::string>() : both);
  }
  GDPRFinished::Hooks() = {};
}

TEST_F(AgreementJourney, TheLegalSceneSpeaksTheSystemLanguageOnAFirstStart) {
  const char* keep = std::getenv("LC_ALL");
  std::string saved = keep ? keep : "";
  setenv("LC_ALL", "ar_EG.UTF-8", 1);
  StartApp();
  auto* title = Find("Agreements/Card/Title")->GetComponent<ui::Text>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(LocalisationManager::CurrentLanguage(), LanguageId::Arabic);
  EXPECT_NE(title->text, "Before you start");
  if (keep) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}
