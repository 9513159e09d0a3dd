// The localisation file against a content server on loopback: first start downloads and
// caches, an offline restart uses the cache, and broken answers change nothing.
#include <gtest/gtest.h>

#include "localisation/LocalisationManager.h"
#include "startup/config/Config.h"
#include "startup/config/DownloadXML.h"
#include "tests/net/AppFixture.h"
#include "tests/net/TestServer.h"
#include "tests/support/EngineReset.h"

namespace {

// Reads the file from the source tree, not from a data folder, so the tests follow whatever text
// the app ships with.
std::string BuiltIn() {
  std::string s;
  engine::Paths::ReadFile(std::filesystem::path(SS_SOURCE_DIR) / "assets/localisation/UI_Localisations.xml", s);
  return s;
}

// Gives a complete localisation file that differs from the built-in one in a single English text,
// so a test can tell by that text which file the store took. The element must exist: if it is
// missing, find gives npos and replace throws std::out_of_range. Only its first occurrence is
// changed.
std::string WithNewStory(const std::string& english) {
  std::string s = BuiltIn();
  const std::string from = "<English>New story</English>";
  s.replace(s.find(from), from.size(), "<English>" + english + "</English>");
  return s;
}

class ContentServerTest : public sstest::AppFixture {
 protected:
  // Borrowed pointers to components that live in the engine. After Restart, use the App that a new
  // Boot returns.
  struct App {
    DownloadXML* downloader = nullptr;
    LocalisationManager* store = nullptr;
  };
  // Starts the part of the app under test. The URLs are set before the Config component exists,
  // and the downloader is created before the store is initialised. This start-up already makes the
  // first request; tests call LoadFromWeb only for later ones.
  App Boot() {
    Config::SetContentServerUrls(server.url("/UI_Localisations.xml"), "");
    auto& e = engine::Engine::Get();
    e.CreateObject("Config")->AddComponent<Config>();
    App app;
    app.downloader = e.CreateObject("Downloader")->AddComponent<DownloadXML>();
    // Half a second bounds the route that never answers. Without a short limit, the wait for
    // runningDownloads() to reach 0 would depend on the downloader's own default.
    app.downloader->options.totalTimeoutMs = 500;
    app.store = e.CreateObject("Localisation")->AddComponent<LocalisationManager>();
    app.store->Initialise();
    return app;
  }
  // Plays the part of quitting and starting again: the engine is reset, but the cache file and the
  // test server with its hit counts stay.
  void Restart() {
    sstest::ResetEngine();
    engine::Engine::Get().SetClock(engine::MakeFixedClock(60));
  }
  // Returns the text or a marker, so a failed comparison tells a missing asset ("no asset") from
  // an asset without an English text ("?").
  std::string NewStory(const App& app) {
    auto* a = app.store->GetAsset("Home_NewStory");
    return a ? a->m_data.getString(LanguageId::English).value_or("?") : "no asset";
  }
  // The URLs are static in Config and would otherwise carry over into the next test.
  void TearDown() override {
    Config::SetContentServerUrls("", "");
    AppFixture::TearDown();
  }
  // Each test gets its own server, so hit counts start at zero.
  sstest::TestServer server;
};

TEST_F(ContentServerTest, FirstStartDownloadsAndCachesAndAnOfflineRestartUsesTheCache) {
  server.Set("/UI_Localisations.xml", sstest::Answer(200, WithNewStory("Fresh story"), "text/xml"));
  Online();
  App app = Boot();
  EXPECT_EQ(NewStory(app), "New story");  // the built-in text until the download lands
  int applied = 0;
  auto id = LocalisationManager::e_languageApplied.Add([&] { ++applied; });
  ASSERT_TRUE(FramesUntil([&] { return NewStory(app) == "Fresh story"; }));
  LocalisationManager::e_languageApplied.Remove(id);
  // At least one: the test needs the change to be announced, not a given number of announcements.
  EXPECT_GE(applied, 1);
  std::string cache = Read(Data("DL_Localisation.xml"));
  // The first three bytes must be the UTF-8 byte order mark.
  EXPECT_EQ(cache.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(cache.find("Fresh story"), std::string::npos);
  EXPECT_EQ(server.hits("/UI_Localisations.xml"), 1);

  Restart();
  Offline();
  App again = Boot();
  // Checked before any frame has run, so the cached text must already be in place when Boot
  // returns.
  EXPECT_EQ(NewStory(again), "Fresh story");
  // A few frames give a stray request time to show up in the count, which must still be the 1 from
  // the first start.
  Frames(5);
  EXPECT_EQ(server.hits("/UI_Localisations.xml"), 1);  // offline: no request
}

// Brings the store and its cache to a known good state, then sends one bad answer after another.
// Every case must leave that state as it was, so the cases need no reset in between.
TEST_F(ContentServerTest, BrokenAnswersLeaveTextsAndCacheInPlace) {
  server.Set("/UI_Localisations.xml", sstest::Answer(200, WithNewStory("Fresh story"), "text/xml"));
  Online();
  App app = Boot();
  ASSERT_TRUE(FramesUntil([&] { return NewStory(app) == "Fresh story"; }));
  const std::string cached = Read(Data("DL_Localisation.xml"));

  // The bad answers built from this file carry a text of their own, so a body taken by mistake
  // shows up both on screen and in the cache.
  std::string good = WithNewStory("Broken story");
  std::string huge = good;
  // Spaces before the closing tag keep the XML well formed, so its size is the only thing wrong
  // with it.
  huge.insert(huge.find("</root>"), std::string(20 * 1024 * 1024, ' '));
  struct Case {
    const char* name;
    sstest::Route route;
  } cases[] = {
      {"server error", sstest::Answer(500, good, "text/xml")},
      {"truncated body", sstest::Truncated(good, static_cast<long>(good.size() / 2))},
      {"HTML instead of XML", sstest::Answer(200, "<html><body><p>Maintenance</p></body></html>", "text/html")},
      {"not XML at all", sstest::Answer(200, "Broken story <English>", "text/plain")},
      {"XML without the expected elements",
       sstest::Answer(200, "<?xml version=\"1.0\"?><root><LocalisationItems/></root>")},
      {"empty body", sstest::Answer(200, "")},
      {"20 MB body", sstest::Answer(200, huge, "text/xml")},
      {"no answer", sstest::Hang()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/UI_Localisations.xml", c.route);
    int before = server.hits("/UI_Localisations.xml");
    app.store->LoadFromWeb();
    // Both conditions are needed. No running downloads could also mean that the request has not
    // started, and a hit alone only shows that the server has read the request, not that the
    // answer was handled.
    ASSERT_TRUE(FramesUntil(
        [&] { return server.hits("/UI_Localisations.xml") > before && app.downloader->runningDownloads() == 0; }));
    EXPECT_EQ(NewStory(app), "Fresh story");
    // Compared inside EXPECT_TRUE so that a failure does not print two whole localisation files.
    EXPECT_TRUE(Read(Data("DL_Localisation.xml")) == cached) << "the cache changed";
  }
  // Each LoadFromWeb reuses one subscription.
  EXPECT_EQ(DownloadXML::DownloadListenerCount(), 1u);
}

// A redirect may move within the content server's host, never to another host: what another
// host sends is neither shown nor cached.
TEST_F(ContentServerTest, RedirectsStayOnTheConfiguredHost) {
  server.Set("/moved.xml", sstest::Answer(200, WithNewStory("Moved story"), "text/xml"));
  // This route holds a valid file. If the redirect were followed, both the hit count and the shown
  // text would give it away.
  server.Set("/elsewhere.xml", sstest::Answer(200, WithNewStory("Foreign story"), "text/xml"));
  std::string otherHost = server.url("/elsewhere.xml");
  otherHost.replace(otherHost.find("127.0.0.1"), 9, "localhost");  // the same server under another name
  sstest::Route away = sstest::Answer(302, "");
  // The server copies extra headers as they are, so the line must bring its own \r\n.
  away.headers = "Location: " + otherHost + "\r\n";
  server.Set("/UI_Localisations.xml", away);
  Online();
  App app = Boot();
  ASSERT_TRUE(FramesUntil(
      [&] { return server.hits("/UI_Localisations.xml") == 1 && app.downloader->runningDownloads() == 0; }));
  EXPECT_EQ(server.hits("/elsewhere.xml"), 0);
  EXPECT_EQ(NewStory(app), "New story");
  EXPECT_EQ(Read(Data("DL_Localisation.xml")).find("Foreign story"), std::string::npos);

  sstest::Route within = sstest::Answer(301, "");
  // A location without a host resolves against the URL that was asked for, so it stays on the same
  // host and must be followed.
  within.headers = "Location: /moved.xml\r\n";
  server.Set("/UI_Localisations.xml", within);
  app.store->LoadFromWeb();
  ASSERT_TRUE(FramesUntil([&] { return NewStory(app) == "Moved story"; }));
  EXPECT_NE(Read(Data("DL_Localisation.xml")).find("Moved story"), std::string::npos);
}

// A download is taken as the merge reads it (language elements anywhere below an item, text
// straight in an item goes to the current language); refused only when it names no known item.
TEST_F(ContentServerTest, ADownloadIsTakenAsTheMergeReadsIt) {
  // The 404 ends the start-up download without a new text, so the first case starts from the
  // built-in one.
  server.Set("/UI_Localisations.xml", sstest::Answer(404, ""));
  Online();
  App app = Boot();
  ASSERT_TRUE(FramesUntil([&] { return app.downloader->runningDownloads() == 0; }));
  const std::string head = "\xEF\xBB\xBF<?xml version=\"1.0\"?><root><LocalisationItems>";
  const std::string tail = "</LocalisationItems></root>";
  struct Case {
    const char* what;
    std::string body;
    const char* shown;  // the English New story text afterwards
    // Whether the cache file must differ from what it held before this case.
    bool cached;
  } cases[] = {
      {"language element inside a wrapper",
       head + "<Item title=\"Home_NewStory\"><Texts><English>Nested story</English></Texts></Item>" + tail,
       "Nested story", true},
      {"text straight in the item", head + "<Item title=\"Home_NewStory\">Plain story</Item>" + tail, "Plain story",
       true},
      {"only unknown items", head + "<Item title=\"No_Such_Text\"><English>Lost story</English></Item>" + tail,
       "Plain story", false},
  };
  // Order matters: the last case is refused and must still show "Plain story", which the case
  // before it left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Read(Data("DL_Localisation.xml"));
    server.Set("/UI_Localisations.xml", sstest::Answer(200, c.body, "text/xml"));
    const int hits = server.hits("/UI_Localisations.xml");
    app.store->LoadFromWeb();
    ASSERT_TRUE(FramesUntil(
        [&] { return server.hits("/UI_Localisations.xml") > hits && app.downloader->runningDownloads() == 0; }));
    Frames(2);
    EXPECT_EQ(NewStory(app), c.shown);
    EXPECT_EQ(Read(Data("DL_Localisation.xml")) != before, c.cached);
  }
}

// Listeners hear about downloads of any URL, so the store has to pick out its own. The other file
// is a valid localisation file and would change the text if the store took it.
TEST_F(ContentServerTest, ADownloadOfAnotherUrlIsNotTheStoresConcern) {
  server.Set("/other.xml", sstest::Answer(200, WithNewStory("Other story"), "text/xml"));
  server.Set("/UI_Localisations.xml", sstest::Answer(404, ""));
  Online();
  App app = Boot();
  ASSERT_TRUE(FramesUntil([&] { return app.downloader->runningDownloads() == 0; }));
  const std::string cached = Read(Data("DL_Localisation.xml"));
  std::vector<std::string> seen;
  // Sits beside the store's own listener and shows that the download was really announced, so an
  // unchanged text is not just a download that never ended.
  auto id = DownloadXML::AddDownloadListener([&](const std::string&, const std::string& url) {
    seen.push_back(url);
    return std::string();
  });
  app.downloader->StartDownload(server.url("/other.xml"));
  ASSERT_TRUE(FramesUntil([&] { return !seen.empty(); }));
  DownloadXML::RemoveDownloadListener(id);
  EXPECT_EQ(seen, std::vector<std::string>{server.url("/other.xml")});
  EXPECT_EQ(NewStory(app), "New story");
  EXPECT_TRUE(Read(Data("DL_Localisation.xml")) == cached) << "the cache changed";
}

// Boot is not used here because it would set a content URL. The network is up, so being offline
// cannot be the reason that nothing is fetched.
TEST_F(ContentServerTest, WithoutAServerTheAppStaysOfflineOnItsBuiltInTexts) {
  Online();
  Config::SetContentServerUrls("", "");
  auto& e = engine::Engine::Get();
  e.CreateObject("Config")->AddComponent<Config>();
  e.CreateObject("Downloader")->AddComponent<DownloadXML>();
  auto* store = e.CreateObject("Localisation")->AddComponent<LocalisationManager>();
  store->Initialise();
  Frames(3);
  EXPECT_EQ(store->GetAsset("Home_NewStory")->m_data.getString(LanguageId::English), "New story");
  // A load leaves one subscription behind, as the broken-answers test shows. Zero means that the
  // store never set one up.
  EXPECT_EQ(DownloadXML::DownloadListenerCount(), 0u);
}

}  // namespace
