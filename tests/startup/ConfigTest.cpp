/*
 * Checks how content server addresses reach the game: from server.json in the data directory, then
 * from command line arguments, and on into a Config component or a TermsLanguageList. Most address
 * tests write the file, call the loader and read the fields of a live component. The remaining
 * tests cover default values, downloads against a local server, and the reading and writing of
 * plain text files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "startup/TermsLanguageList.h"
#include "startup/config/CommonUtils.h"
#include "startup/config/Config.h"
#include "startup/config/DownloadXML.h"
#include "tests/net/AppFixture.h"
#include "tests/net/TestServer.h"

namespace {

class ConfigTest : public sstest::AppFixture {
 protected:
  // The URLs are set through a static function and would otherwise carry over into the next test,
  // where a new Config is expected to start with none.
  void TearDown() override {
    Config::SetContentServerUrls("", "");
    AppFixture::TearDown();
  }
};

TEST_F(ConfigTest, DefaultsAndSceneValues) {
  Config c;
  EXPECT_EQ(c.m_maxStories, 8);
  EXPECT_EQ(c.m_maxNameLength, 70);
  EXPECT_EQ(c.m_assetMaxDistance.x, 150);
  EXPECT_EQ(c.m_assetMaxDistance.z, 10);
  EXPECT_EQ(c.m_returnSpeed, 5);
  EXPECT_EQ(c.m_spawnOffset, 1);
  EXPECT_EQ(c.m_timeToStore, 3);
  EXPECT_EQ(c.m_maxYHeight, 6);
  EXPECT_EQ(c.m_autoScrollTime, 80);
  EXPECT_EQ(c.m_minDragThreshold, 20);
  EXPECT_FLOAT_EQ(c.m_duckedMusicVolume, 0.4f);
  EXPECT_FLOAT_EQ(c.m_crossFadeTime, 0.2f);
  EXPECT_EQ(c.m_recordedAudioMultiplicationFactor, 15);
  EXPECT_EQ(c.m_maxCharacters, 0);
  EXPECT_TRUE(c.m_localisationDataUrl.empty());  // no server deployed: offline
  c.ApplySceneValues();
  EXPECT_EQ(c.m_maxCharacters, 4);
  EXPECT_EQ(c.m_maxProps, 5);
  EXPECT_EQ(c.m_maxSequences, 6);
  EXPECT_EQ(c.m_maxSequenceTime, 30);
  EXPECT_EQ(c.m_minAge, 13);
}

TEST_F(ConfigTest, DeploymentSettingsComeFromTheDataFileThenTheCommandLine) {
  std::ofstream(Data("server.json")) << R"({"localisationDataUrl": "https://cdn.example/UI_Localisations.xml",
                                            "storeLinkDataUrl": "https://cdn.example/zendry-fablewick-config.xml"})";
  ASSERT_TRUE(Config::LoadDeploymentSettings({}));
  // Created after the load, so this checks that a new component picks up addresses loaded earlier;
  // the second load below checks one that already exists.
  auto* live = engine::Engine::Get().CreateObject("Config")->AddComponent<Config>();
  EXPECT_EQ(live->m_localisationDataUrl, "https://cdn.example/UI_Localisations.xml");
  EXPECT_EQ(live->m_storeLinkDataUrl, "https://cdn.example/zendry-fablewick-config.xml");

  // The argument overrides just the localisation address; the store link keeps its value from the
  // file.
  ASSERT_TRUE(Config::LoadDeploymentSettings(
      {"storystage", "--localisation-url", "http://127.0.0.1:8080/UI_Localisations.xml"}));
  EXPECT_EQ(live->m_localisationDataUrl, "http://127.0.0.1:8080/UI_Localisations.xml");  // the live one follows
  EXPECT_EQ(live->m_storeLinkDataUrl, "https://cdn.example/zendry-fablewick-config.xml");

  // Addresses that would reach local files or carry junk are refused.
  for (const char* bad : {"file:///etc/passwd", "ftp://x/y", "http://", "https://a b", "javascript:alert(1)"}) {
    // This is the joined form, with an equals sign. server.json still holds a valid address, yet a
    // refused argument leaves the live URL empty instead of falling back to the file.
    EXPECT_FALSE(Config::LoadDeploymentSettings({std::string("--localisation-url=") + bad})) << bad;
    EXPECT_TRUE(live->m_localisationDataUrl.empty()) << bad;
  }
}

// A damaged "server.json" is one log line and offline mode; the start goes on.
TEST_F(ConfigTest, DamagedServerFileMeansOfflineWithOneLogLine) {
  auto* live = engine::Engine::Get().CreateObject("Config")->AddComponent<Config>();
  const std::string good = R"({"localisationDataUrl": "https://cdn.example/UI_Localisations.xml"})";
  // The oversized row is valid JSON with a valid address, so its length of over 70000 bytes is the
  // reason for refusal. The row with a numeric store link loses its valid localisation address
  // too. The FIFO row has no text, which makes the loop create a pipe.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not JSON", "{ not json"},
      {"not an object", "[1, 2]"},
      {"a URL of another scheme", R"({"localisationDataUrl": "file:///etc/passwd"})"},
      {"a URL that is not text", R"({"storeLinkDataUrl": 7, "localisationDataUrl": "https://cdn.example/x.xml"})"},
      {"too large", "{\"localisationDataUrl\": \"https://a.example/x\", \"pad\": \"" + std::string(70000, 'x') + "\"}"},
      {"a FIFO", ""},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    std::ofstream(Data("server.json")) << good;
    // Starts each round with a filled address, so that an empty one later shows the damaged file
    // cleared it.
    ASSERT_TRUE(Config::LoadDeploymentSettings({}));
    ASSERT_FALSE(live->m_localisationDataUrl.empty());
    // mkfifo fails when the name already exists, so the good file has to go first.
    std::filesystem::remove(Data("server.json"));
    if (text.empty())
      ASSERT_EQ(::mkfifo(Data("server.json").c_str(), 0600), 0);
    else
      std::ofstream(Data("server.json")) << text;
    // Capturing starts after the good load, so the count covers just the lines logged for the
    // damaged file.
    sstest::LogCapture log;
    EXPECT_TRUE(Config::LoadDeploymentSettings({}));
    EXPECT_TRUE(live->m_localisationDataUrl.empty());
    EXPECT_TRUE(live->m_storeLinkDataUrl.empty());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains("server.json"));
    // A FIFO left here would block the next write to server.json, since opening one for writing
    // waits for a reader.
    std::filesystem::remove(Data("server.json"));
  }
  // The command line still counts, and a bad address there is still refused.
  std::ofstream(Data("server.json")) << "{ not json";
  EXPECT_TRUE(Config::LoadDeploymentSettings({"--localisation-url", "http://127.0.0.1:9/x.xml"}));
  EXPECT_EQ(live->m_localisationDataUrl, "http://127.0.0.1:9/x.xml");
  EXPECT_FALSE(Config::LoadDeploymentSettings({"--localisation-url", "ftp://x/y"}));
}

TEST_F(ConfigTest, LegalPageAddressesComeFromTheDeploymentSettings) {
  EXPECT_EQ(TermsLanguageList::FromDeploymentSettings(), nullptr);
  std::ofstream(Data("server.json")) << R"({"legalPages": {
      "English": {"terms": "https://cdn.example/en/terms.html", "privacy": "https://cdn.example/en/privacy.html"},
      "Arabic": {"terms": "file:///etc/passwd", "privacy": "https://cdn.example/ar/privacy.html"},
      "Klingon": {"terms": "https://cdn.example/tlh/terms.html"}}})";
  auto list = TermsLanguageList::FromDeploymentSettings();
  ASSERT_NE(list, nullptr);
  // Klingon is dropped as an unknown language. Arabic stays although its terms link has a refused
  // scheme; that link is blanked and the entry kept.
  ASSERT_EQ(list->list.size(), 2u);
  auto* en = list->GetLanguage(LanguageId::English);
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(en->privacyPolicyUrl, "https://cdn.example/en/privacy.html");
  auto* ar = list->GetLanguage(LanguageId::Arabic);
  ASSERT_NE(ar, nullptr);
  EXPECT_EQ(ar->termsAndConditionsUrl, "");
  EXPECT_EQ(list->GetLanguage(LanguageId::French), nullptr);
}

TEST_F(ConfigTest, TwoDownloadsBackToBackBothReport) {
  sstest::TestServer server;
  server.Set("/a.xml", sstest::Answer(200, "<a/>"));
  server.Set("/b.xml", sstest::Answer(500, "<b/>"));
  auto* d = engine::Engine::Get().CreateObject("Downloader")->AddComponent<DownloadXML>();
  std::vector<std::pair<std::string, std::string>> got;
  auto id = DownloadXML::AddDownloadListener([&](const std::string& data, const std::string& url) {
    got.emplace_back(url, data);
    return data;
  });
  d->StartDownload(server.url("/a.xml"));  // offline: nothing happens
  Frames(3);
  EXPECT_TRUE(got.empty());
  Online();
  d->StartDownload(server.url("/a.xml"));
  d->StartDownload(server.url("/b.xml"));
  ASSERT_TRUE(FramesUntil([&] { return got.size() == 2; }));
  // The listener captures got by reference, so it must be gone before this test returns.
  DownloadXML::RemoveDownloadListener(id);
  // The two replies may arrive in either order; sorting by URL puts a.xml first.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got[0], std::make_pair(server.url("/a.xml"), std::string("<a/>")));
  EXPECT_EQ(got[1], std::make_pair(server.url("/b.xml"), std::string()));  // a failed request reports no text
}

TEST_F(ConfigTest, TextFileHelpers) {
  std::string base = (root / "notes").string();
  EXPECT_EQ(CommonUtils::ReadTextFile(base), std::nullopt);
  EXPECT_EQ(CommonUtils::ReadTextLineByLine(base), std::nullopt);
  // The file has the .txt suffix while the helpers are given the bare name, so both reads below go
  // through the fallback.
  std::ofstream(base + ".txt", std::ios::binary) << "one\r\ntwo\nthree";
  EXPECT_EQ(CommonUtils::ReadTextFile(base), "one\r\ntwo\nthree");
  EXPECT_EQ(CommonUtils::ReadTextLineByLine(base), (std::vector<std::string>{"one", "two", "three"}));
  ASSERT_TRUE(CommonUtils::WriteTextFile(base, "plain"));
  EXPECT_EQ(CommonUtils::ReadTextFile(base), "plain\n");  // the exact name wins over ".txt"
  EXPECT_FALSE(CommonUtils::WriteTextFile((root / "missing-dir" / "x").string(), "y"));
}

}  // namespace
