// Usage records: the lifecycle through the window's events, the language state, the local
// file (rotation, deletion, install id), what leaves the machine, and the upload to an endpoint.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "analytics/Analytics.h"
#include "analytics/AnalyticsStore.h"
#include "analytics/AnalyticsUploader.h"
#include "analytics/MobileAnalyticsController.h"
#include "app/MainScene.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/net/WebRequest.h"
#include "localisation/LocalisationManager.h"
#include "menu_ui/ButtonEX.h"
#include "menu_ui/SceneLoaders.h"
#include "recording/RecordSequence.h"
#include "tests/editor/EditorFixture.h"
#include "tests/net/TestServer.h"

namespace {
using engine::Engine;
using engine::InputFrame;
using nlohmann::json;

std::vector<json> Records(const std::filesystem::path& dir) {
  std::vector<json> out;
  for (const auto& l : analytics::AnalyticsStore(dir).ReadAll()) out.push_back(json::parse(l));
  return out;
}

std::vector<std::string> Names(const std::vector<json>& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) out.push_back(r["kind"].get<std::string>() + ":" + r["name"].get<std::string>());
  return out;
}

class AnalyticsTest : public editortest::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    analytics::SetEndpoint("");
    engine::InstallWebRequestPolling();
  }
  void TearDown() override {
    analytics::SetEndpoint("");
    Analytics::Observer() = nullptr;
    SandboxTest::TearDown();
  }
  MobileAnalyticsController* MakeController(const std::string& version = "2.1") {
    MobileAnalyticsController* c = nullptr;
    Engine::Get().Build([&] {
      c = Engine::Get().CreateObject("MobileAnalytics")->AddComponent<MobileAnalyticsController>();
      c->appName = "storystage";
      c->appVersion = version;
    });
    return c;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().Step(1.0 / 30);
  }
  void Send(InputFrame::Kind k) {
    engine::QueueInput({k, 0, {}, {}});
    Frames(1);
  }
  std::filesystem::path data() const { return dir / "data"; }
};

// Minimising and losing the focus during the first two seconds reach nothing; afterwards a
// minimise pauses once (the focus loss that comes with it adds nothing), the restore resumes
// with fresh context data, and the quit is the last record.
TEST_F(AnalyticsTest, LifecycleIgnoresThePauseTimeThenPausesResumesAndQuits) {
  MakeController("2.1");
  Frames(15);  // 0.5 s
  Send(InputFrame::Kind::Pause);
  Send(InputFrame::Kind::FocusLost);
  Send(InputFrame::Kind::FocusGained);
  Send(InputFrame::Kind::Resume);
  EXPECT_EQ(Names(Records(data())), std::vector<std::string>{"lifecycle:start"});

  Frames(60);  // past two seconds
  Send(InputFrame::Kind::Pause);
  Send(InputFrame::Kind::FocusLost);
  Send(InputFrame::Kind::Resume);
  Send(InputFrame::Kind::FocusGained);
  Send(InputFrame::Kind::FocusLost);
  Send(InputFrame::Kind::FocusGained);
  Engine::Get().Shutdown();

  auto rs = Records(data());
  EXPECT_EQ(Names(rs), (std::vector<std::string>{"lifecycle:start", "lifecycle:pause", "lifecycle:resume",
                                                 "lifecycle:pause", "lifecycle:resume", "lifecycle:quit"}));
  ASSERT_EQ(rs.size(), 6u);
  for (size_t i : {0u, 2u, 4u}) {
    EXPECT_EQ(rs[i]["data"]["appname"], "storystage");
    EXPECT_EQ(rs[i]["data"]["sdkversion"], "4.10.0:2.1");
  }
  for (size_t i = 0; i < rs.size(); ++i) {
    EXPECT_EQ(rs[i]["seq"], static_cast<long long>(i + 1));
    EXPECT_EQ(rs[i]["install"], rs[0]["install"]);
  }
}

// Each line is JSON on its own for a reader other than ours, and holds only the listed fields.
TEST_F(AnalyticsTest, EveryLineIsPlainJsonWithOnlyTheListedFields) {
  MakeController();
  Frames(3);
  Engine::Get().Shutdown();
  auto file = data() / analytics::AnalyticsStore::kFileName;
  std::string cmd =
      "python3 -c \"import json,sys\nfor l in open(sys.argv[1]):\n  r=json.loads(l)\n  "
      "assert sorted(r)==['data','install','kind','name','seq','time'], sorted(r)\n"
      "  assert len(r['install'])==32\nprint('ok')\" '" +
      file.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[64] = {};
  std::string out = fgets(buf, sizeof buf, p) ? buf : "";
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(out, "ok\n");
}

// A change of language records the state "default" with the language's code, once per change.
TEST_F(AnalyticsTest, ALanguageChangeRecordsTheState) {
  auto* store = Engine::Get().CreateObject("Localisation")->AddComponent<LocalisationManager>();
  MakeController();
  store->SetLanguage(LanguageId::French);
  MobileAnalyticsController::TrackLanguage("language");  // the menu's own call after the change
  store->SetLanguage(LanguageId::Arabic);
  auto rs = Records(data());
  ASSERT_EQ(Names(rs), (std::vector<std::string>{"lifecycle:start", "state:default", "state:default"}));
  EXPECT_EQ(rs[1]["data"], json({{"language", "fr"}}));
  EXPECT_EQ(rs[2]["data"], json({{"language", "ar"}}));
}

// The file never grows past its cap: the full one becomes the older file, the one before that
// goes, and the numbering runs on. Deleting takes every file and the install id with it.
TEST_F(AnalyticsTest, RecordsRotateAtTheCapAndAParentCanDeleteThem) {
  analytics::AnalyticsStore store(data());
  const std::string id = store.InstallId();
  EXPECT_EQ(analytics::AnalyticsStore(data()).InstallId(), id);  // kept across runs
  std::map<std::string, std::string> filler{{"appname", std::string(200, 'x')}};
  const int n = 1200;  // about five files' worth
  for (int i = 0; i < n; ++i) ASSERT_GT(store.Append("lifecycle", "resume", filler), 0);
  for (const char* f : {analytics::AnalyticsStore::kFileName, analytics::AnalyticsStore::kRotatedFileName})
    EXPECT_LE(std::filesystem::file_size(data() / f), analytics::AnalyticsStore::kMaxFileBytes);
  auto rs = Records(data());
  ASSERT_FALSE(rs.empty());
  EXPECT_EQ(rs.back()["seq"], n);
  for (size_t i = 1; i < rs.size(); ++i)
    EXPECT_EQ(rs[i]["seq"].get<long long>(), rs[i - 1]["seq"].get<long long>() + 1);
  // A new store (the next run) goes on numbering after the last record.
  EXPECT_EQ(analytics::AnalyticsStore(data()).Append("lifecycle", "start", {}), n + 1);

  EXPECT_NE(store.ResetInstallId(), id);
  store.DeleteAll();
  for (const char* f : {analytics::AnalyticsStore::kFileName, analytics::AnalyticsStore::kRotatedFileName,
                        analytics::AnalyticsStore::kInstallIdFileName, analytics::AnalyticsStore::kSentFileName})
    EXPECT_FALSE(std::filesystem::exists(data() / f)) << f;
  EXPECT_EQ(store.Append("lifecycle", "start", {}), 1);
}

// A whole session of the app without an endpoint: home, minimise and restore, a language
// change, quit. Not one socket is opened.
TEST_F(AnalyticsTest, ASessionWithoutAnEndpointOpensNoSocket) {
  engine::ResetWebRequestConnectCounts();
  app::RegisterMainScene();
  Engine::Get().LoadSceneNow(SkipScene::kMainScene);
  MakeController();
  Frames(90);
  Send(InputFrame::Kind::Pause);
  Send(InputFrame::Kind::Resume);
  if (auto* store = LocalisationManager::instance()) store->SetLanguage(LanguageId::German);
  Frames(30);
  Engine::Get().Shutdown();
  EXPECT_EQ(engine::WebRequestConnectCounts().total, 0);
  EXPECT_EQ(engine::WebRequestConnectCounts().nonLoopback, 0);
  auto names = Names(Records(data()));
  EXPECT_EQ(names.front(), "lifecycle:start");
  EXPECT_EQ(names.back(), "lifecycle:quit");
  EXPECT_NE(std::find(names.begin(), names.end(), "state:default"), names.end());
}

// With a loopback endpoint the batch arrives whole. A server error keeps the records: the
// next try sends the same ones, and once accepted none is sent again.
TEST_F(AnalyticsTest, ALoopbackEndpointGetsTheBatchAndAnErrorKeepsItWithoutDuplicates) {
  sstest::TestServer server;
  server.Set("/collect", sstest::Answer(503, "busy"));
  ASSERT_TRUE(analytics::SetEndpoint(server.url("/collect")));
  engine::ResetWebRequestConnectCounts();
  auto* c = MakeController();
  Frames(70);
  Send(InputFrame::Kind::Pause);  // a pause sends what waits
  auto waitIdle = [&] {
    for (int i = 0; i < 300 && c->uploader()->busy(); ++i) {
      Frames(1);
      usleep(2000);
    }
  };
  waitIdle();
  ASSERT_EQ(server.bodies("/collect").size(), 1u);
  EXPECT_EQ(c->uploader()->failures(), 1);
  EXPECT_EQ(c->store()->SentThrough(), 0);

  server.Set("/collect", sstest::Answer(200, "ok"));
  c->uploader()->Poll(1e9, true);  // past the pause after the error
  waitIdle();
  c->uploader()->Poll(1e9, true);
  auto bodies = server.bodies("/collect");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], bodies[1]);  // the same records, not more of them
  std::vector<long long> seqs;
  std::istringstream in(bodies[1]);
  for (std::string l; std::getline(in, l);) seqs.push_back(json::parse(l)["seq"].get<long long>());
  EXPECT_EQ(seqs, (std::vector<long long>{1, 2}));  // start, pause
  EXPECT_EQ(c->store()->SentThrough(), 2);

  // Accepted records stay on the machine for the parent but are not sent again.
  c->uploader()->Poll(1e9, true);
  Engine::Get().Shutdown();  // the quit goes alone
  bodies = server.bodies("/collect");
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(json::parse(bodies[2])["name"], "quit");
  EXPECT_EQ(Records(data()).size(), 3u);
  auto counts = engine::WebRequestConnectCounts();
  EXPECT_GE(counts.total, 3);
  EXPECT_EQ(counts.nonLoopback, 0);
}

// Records go in batches: fewer than a batch wait for a pause or the quit, a full batch goes at
// once, and a longer backlog goes a batch at a time.
TEST_F(AnalyticsTest, FullBatchesGoAtOnceAndABacklogInBatches) {
  sstest::TestServer server;
  server.Set("/collect", sstest::Answer(204, ""));
  ASSERT_TRUE(analytics::SetEndpoint(server.url("/collect")));
  analytics::AnalyticsStore store(data());
  analytics::AnalyticsUploader up(store);
  const size_t batch = analytics::AnalyticsUploader::kBatchSize;
  auto settle = [&] {
    for (int i = 0; i < 500 && up.busy(); ++i) {
      engine::PollWebRequests();
      up.Poll(0);
      usleep(2000);
    }
  };
  for (size_t i = 0; i + 1 < batch; ++i) store.Append("lifecycle", "resume", {});
  up.Poll(0);
  EXPECT_FALSE(up.busy());
  for (size_t i = 0; i < batch + 1; ++i) store.Append("lifecycle", "resume", {});  // 2 * batch in all
  up.Poll(0);
  settle();
  up.Poll(0, true);
  settle();
  auto bodies = server.bodies("/collect");
  ASSERT_EQ(bodies.size(), 2u);
  for (const auto& b : bodies) EXPECT_EQ(static_cast<size_t>(std::count(b.begin(), b.end(), '\n')), batch);
  EXPECT_EQ(store.SentThrough(), static_cast<long long>(2 * batch));
}

TEST(AnalyticsEndpoint, OnlyHttpsOrLoopbackIsAccepted) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"https://stats.example.org/collect", true},
               {"http://127.0.0.1:8080/c", true},
               {"http://localhost/c", true},
               {"http://[::1]:9/c", true},
               {"http://stats.example.org/collect", false},
               {"http://localhost.example.org/c", false},
               {"http://127.0.0.1@example.org/c", false},
               {"ftp://127.0.0.1/c", false},
               {"file:///etc/passwd", false},
               {"https:// spaced", false}};
  for (const auto& c : cases) EXPECT_EQ(analytics::IsAcceptableEndpoint(c.url), c.ok) << c.url;
  EXPECT_FALSE(analytics::SetEndpoint("http://example.org/"));
  EXPECT_EQ(analytics::Endpoint(), "");
}

// The actions the screens hand over reach the facade from the buttons' hook and the recorder.
TEST_F(AnalyticsTest, ButtonsAndTheRecorderHandTheirActionsToTheFacade) {
  std::vector<std::string> seen;
  Analytics::Observer() = [&](const std::string& a) { seen.push_back(a); };
  auto* button = Engine::Get().CreateObject("Button")->AddComponent<ButtonEX>();
  button->ButtonAnalytic("story_viewed");
  auto* rec = Engine::Get().CreateObject("Recorder")->AddComponent<RecordSequence>();
  rec->CreateNewStory();
  seen.clear();
  rec->AddNewStorySequence();
  button->ButtonAnalytic("story_opened_for_editing");
  EXPECT_EQ(seen, (std::vector<std::string>{"new_scene_added", "story_opened_for_editing"}));
}

}  // namespace
