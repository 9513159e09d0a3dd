#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Paths.h"
#include "tests/net/TestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::WebRequestOptions;

namespace {

// Stands in for the frame loop: one poll per "frame".
bool PollUntilDone(const std::shared_ptr<WebRequest>& r, double seconds = 10) {
  // A steady clock keeps the deadline right if the system time changes. When time runs out the
  // result is false, so a stuck request fails its test instead of hanging the run.
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!r->isDone() && std::chrono::steady_clock::now() < until) {
    engine::PollWebRequests();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r->isDone();
}

std::string Slurp(const fs::path& p) {
  std::string s;
  engine::Paths::ReadFile(p, s);
  return s;
}

class WebRequestTest : public ::testing::Test {
 protected:
  sstest::QuietLog quiet;
  sstest::TempDir tmp{"ss_net"};
  // Initialised from tmp, so it must stay declared after it.
  const fs::path dir = tmp.path;
  sstest::TestServer server;
};

TEST_F(WebRequestTest, TextRequestsRunSideBySide) {
  server.Set("/a.txt", sstest::Answer(200, "alpha"));
  server.Set("/b.txt", sstest::Answer(200, "beta"));
  auto a = WebRequest::GetText(server.url("/a.txt"));
  auto b = WebRequest::GetText(server.url("/b.txt"));
  EXPECT_FALSE(a->isDone());  // nothing advances outside a poll
  // A poll serves all running requests, so b moves forward while this waits for a.
  ASSERT_TRUE(PollUntilDone(a));
  ASSERT_TRUE(PollUntilDone(b));
  EXPECT_FALSE(a->hasError()) << a->error();
  EXPECT_EQ(a->text(), "alpha");
  EXPECT_EQ(b->text(), "beta");
  EXPECT_EQ(a->responseCode(), 200);
  a->Release();
  b->Release();
  // Counts requests across the whole process, so both had to be released first.
  EXPECT_EQ(engine::RunningWebRequests(), 0);
}

// Runs each bad answer twice, once into memory and once into a file, since both ways must fail
// alike.
TEST_F(WebRequestTest, FailuresGiveAnErrorNoTextAndKeepTheTargetFile) {
  // 20 MiB is 20971520 bytes, well over the limit of 8388608 named in the expected errors.
  const std::string big(20 * 1024 * 1024, 'x');
  struct Case {
    const char* name;
    sstest::Route route;
    // A part of the message that must appear in the error.
    const char* errorPart;
  } cases[] = {
      {"server error", sstest::Answer(500, "<html>oops</html>", "text/html"), "HTTP status 500"},
      {"not found", sstest::Answer(404, "nope"), "HTTP status 404"},
      {"truncated", sstest::Truncated("<root>0123456789</root>", 6), ""},
      {"too big with length", sstest::Answer(200, big), "larger than 8388608 bytes"},
      {"too big without length", sstest::NoLength(big), "larger than 8388608 bytes"},
      {"no answer", sstest::Hang(), "timed out"},
  };
  WebRequestOptions opt;
  // Ends the case that never answers after 400 ms, long before PollUntilDone gives up at 10
  // seconds.
  opt.totalTimeoutMs = 400;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The difference of the pointers is the case's index, so the paths run from /0 to /5.
    std::string path = std::string("/") + std::to_string(&c - cases);
    server.Set(path, c.route);
    fs::path target = dir / "page.html";
    // Written anew for each case, so the check below shows whether this very download touched it.
    std::ofstream(target) << "previous";
    auto t = WebRequest::GetText(server.url(path), opt);
    auto f = WebRequest::GetFile(server.url(path), target, opt);
    ASSERT_TRUE(PollUntilDone(t));
    ASSERT_TRUE(PollUntilDone(f));
    for (auto* r : {t.get(), f.get()}) {
      EXPECT_TRUE(r->hasError());
      EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << r->error();
      EXPECT_TRUE(r->text().empty());
    }
    EXPECT_EQ(Slurp(target), "previous");
    std::vector<fs::path> leftovers;
    // Every case uses the same target name, so the folder must hold page.html and nothing else.
    for (auto& e : fs::directory_iterator(dir)) leftovers.push_back(e.path().filename());
    EXPECT_EQ(leftovers.size(), 1u) << "a temporary file was left behind";
  }
}

TEST_F(WebRequestTest, ConnectionRefusedIsAnError) {
  int port;
  {
    // This server is there only to obtain a port that was free a moment ago. It stops at the end
    // of the block, so nothing listens there when the request is made.
    sstest::TestServer gone;
    // url("") is the address with no path, so cutting off the prefix leaves just the port digits.
    port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  auto r = WebRequest::GetText("http://127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_TRUE(PollUntilDone(r));
  EXPECT_TRUE(r->hasError());
  EXPECT_TRUE(r->text().empty());
}

TEST_F(WebRequestTest, FileDownloadReplacesTargetWhole) {
  server.Set("/t.html", sstest::Answer(200, "<p>terms</p>", "text/html"));
  fs::path target = dir / "t&c.html";
  // The old content is longer on purpose: writing over it in place would leave its tail behind the
  // new text.
  std::ofstream(target) << "old terms that are longer than the new ones";
  auto r = WebRequest::GetFile(server.url("/t.html"), target);
  ASSERT_TRUE(PollUntilDone(r));
  EXPECT_FALSE(r->hasError()) << r->error();
  EXPECT_EQ(Slurp(target), "<p>terms</p>");
}

TEST_F(WebRequestTest, FileUrlsReadBuiltInAssetsButRedirectsCannotReachThem) {
  fs::path local = dir / "Intro_01.wav";
  // The length is given because the text contains zero bytes; without it the string would end
  // after "RIFF". The total is 4 + 4 + 4 = 12 bytes, so "WAVE" begins at 8.
  std::ofstream(local, std::ios::binary) << std::string("RIFF\0\0\0\0WAVE", 12);
  auto ok = WebRequest::GetAudioClip("file://" + local.string());
  // Drives the request by itself, without a poll loop, and returns true only on success, as the
  // missing file below shows.
  ASSERT_TRUE(ok->WaitBlocking(5));
  EXPECT_EQ(ok->data().size(), 12u);
  EXPECT_EQ(ok->data().substr(8), "WAVE");

  auto missing = WebRequest::GetText("file://" + (dir / "missing.xml").string());
  EXPECT_FALSE(missing->WaitBlocking(5));
  EXPECT_TRUE(missing->hasError());

  // A content server that redirects to a local file must not hand us that file.
  fs::path secret = dir / "secret.txt";
  std::ofstream(secret) << "private";
  // Answers with a real redirect to a file that exists, so a refusal cannot be mistaken for a
  // missing file.
  sstest::Route redirect = sstest::Answer(302, "");
  redirect.headers = "Location: file://" + secret.string() + "\r\n";
  server.Set("/r", redirect);
  auto r = WebRequest::GetText(server.url("/r"));
  ASSERT_TRUE(PollUntilDone(r));
  EXPECT_TRUE(r->hasError());
  EXPECT_NE(r->text(), "private");
}

TEST(WebRequestRedirect, OnlyTheSameHostCounts) {
  const struct {
    const char *from, *to;
    bool same;
  } cases[] = {
      {"http://content.example/a.xml", "http://content.example/b.xml", true},
      {"http://Content.Example/a.xml", "http://content.example:80/b.xml", true},
      {"http://content.example/a.xml", "https://content.example/b.xml", true},
      {"https://content.example/a.xml", "http://content.example/b.xml", false},
      {"http://content.example/a.xml", "http://content.example.evil/b.xml", false},
      {"http://content.example/a.xml", "http://content.example:8080/b.xml", false},
      {"http://127.0.0.1:9000/a.xml", "http://localhost:9000/b.xml", false},
      {"http://content.example/a.xml", "file:///etc/passwd", false},
      {"http://content.example/a.xml", "not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::SameHost(c.from, c.to), c.same) << c.from << " -> " << c.to;
}

TEST_F(WebRequestTest, ReleaseStopsARunningTransfer) {
  server.Set("/slow", sstest::Hang());
  auto r = WebRequest::GetText(server.url("/slow"));
  // One poll gets the transfer under way, so the release meets a request in progress.
  engine::PollWebRequests();
  r->Release();
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), "released");
  EXPECT_EQ(engine::RunningWebRequests(), 0);
  engine::PollWebRequests();  // nothing left to touch the released handle
  r->Release();               // a second release is harmless
}

// The request is done as soon as it is returned, with no poll in between, so callers must be ready
// for a finished request.
TEST_F(WebRequestTest, EmptyUrlFailsAtOnce) {
  auto r = WebRequest::GetText("");
  EXPECT_TRUE(r->isDone());
  EXPECT_TRUE(r->hasError());
}

TEST(Reachability, OverrideWinsOverTheRealCheck) {
  using engine::NetworkReachability;
  namespace R = engine::Reachability;
  R::SetOverride(NetworkReachability::NotReachable);
  EXPECT_FALSE(R::IsReachable());
  R::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_TRUE(R::IsReachable());
  // Removes the override, which brings back the real check and keeps the forced answer out of
  // other tests.
  R::SetOverride(std::nullopt);
  // The real check must agree with the machine's own view of interfaces and routes.
  std::ifstream route("/proc/net/route");
  std::string line;
  bool defaultRoute = false;
  // The first line holds the column headings.
  std::getline(route, line);
  while (std::getline(route, line)) {
    std::istringstream s(line);
    std::string iface, dest;
    s >> iface >> dest;
    // A destination of all zeros marks the default IPv4 route; loopback does not count as a
    // network.
    if (dest == "00000000" && iface != "lo") defaultRoute = true;
  }
  // No network is expected only if there is no IPv6 route table either, since IPv6 alone could
  // make the machine reachable. With such a table and no IPv4 default route, the test claims
  // nothing.
  if (!defaultRoute && !fs::exists("/proc/net/ipv6_route")) {
    EXPECT_FALSE(R::IsReachable());
  }
  if (defaultRoute) {
    EXPECT_TRUE(R::IsReachable());
  }
}

}  // namespace
