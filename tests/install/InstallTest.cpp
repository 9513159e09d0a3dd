// `cmake --install` into a temporary prefix, judged by the desktop's own validators, and the
// installed program run after its prefix was moved, from another working directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
const std::string kAppId = SS_APP_ID;

// Width and height from a PNG's header chunk; {0, 0} when it is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  if (!in || h[0] != 0x89 || h[1] != 'P' || h[12] != 'I' || h[13] != 'H') return {0, 0};
  auto be = [&](int o) { return uint32_t(h[o]) << 24 | uint32_t(h[o + 1]) << 16 | uint32_t(h[o + 2]) << 8 | h[o + 3]; };
  return {be(16), be(20)};
}

std::vector<int> iconSizes() {
  std::vector<int> sizes;
  std::stringstream ss(SS_ICON_SIZES);
  for (std::string item; std::getline(ss, item, ',');) sizes.push_back(std::stoi(item));
  return sizes;
}
}  // namespace

TEST(Install, MovedPrefixRunsFromElsewhereAndItsDesktopFilesValidate) {
  sstest::TempDir d("ss_install");
  const fs::path prefix = d / "prefix";
  auto install = sstest::RunProcess({SS_CMAKE_COMMAND, "--install", SS_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.code, 0) << install.out << install.err;

  // The layout a desktop expects.
  const fs::path share = prefix / "share";
  for (const fs::path& f :
       {prefix / "bin" / "storystage", share / "storystage" / "catalogue" / "assets.json",
        share / "storystage" / "localisation" / "UI_Localisations.xml", share / "applications" / (kAppId + ".desktop"),
        share / "metainfo" / (kAppId + ".metainfo.xml"), share / "man" / "man1" / "storystage.1.gz",
        share / "icons" / "hicolor" / "scalable" / "apps" / (kAppId + ".svg"),
        share / "doc" / "storystage" / "copyright", share / "doc" / "storystage" / "changelog.gz"})
    EXPECT_TRUE(fs::is_regular_file(f)) << f;
  for (int size : iconSizes()) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(pngSize(share / "icons" / "hicolor" / dir / "apps" / (kAppId + ".png")),
              std::make_pair(uint32_t(size), uint32_t(size)))
        << dir;
  }
  // Build-tree files stay behind.
  for (const char* leftover : {"CMakeFiles", "CMakeLists.txt", "cmake_install.cmake", "art_sizes.json"})
    EXPECT_FALSE(fs::exists(share / "storystage" / leftover)) << leftover;

  auto desktop =
      sstest::RunProcess({"desktop-file-validate", (share / "applications" / (kAppId + ".desktop")).string()});
  EXPECT_EQ(desktop.code, 0) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out.find("error"), std::string::npos) << desktop.out;
  auto appstream = sstest::RunProcess(
      {"appstreamcli", "validate", "--no-net", (share / "metainfo" / (kAppId + ".metainfo.xml")).string()});
  EXPECT_EQ(appstream.code, 0) << appstream.out << appstream.err;
  // The manual page is the help: every option is in it.
  auto man = sstest::RunProcess({"zcat", (share / "man" / "man1" / "storystage.1.gz").string()});
  EXPECT_NE(man.out.find("\\-\\-data\\-dir"), std::string::npos);
  EXPECT_NE(man.out.find("XDG_STATE_HOME"), std::string::npos);

  // A relocated install finds its own assets, not the build tree's, from any directory.
  const fs::path moved = d / "moved";
  fs::rename(prefix, moved);
  fs::create_directories(d / "elsewhere");
  sstest::ProcessOptions o;
  o.cwd = d / "elsewhere";
  o.env = {{"SS_ASSETS_DIR", ""}, {"XDG_STATE_HOME", (d / "state").string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  const std::string exe = (moved / "bin" / "storystage").string();
  auto version = sstest::RunProcess({exe, "--version"}, o);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("storystage ", 0), 0u) << version.out;
  auto run = sstest::RunProcess({exe, "--headless", "--frames", "15", "--offline", "--data-dir", (d / "data").string(),
                                 "--movies-dir", (d / "movies").string()},
                                o);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("assets in " + (moved / "share" / "storystage").string()), std::string::npos) << run.err;
  // Every piece of art, sound and text the first screens need was there.
  EXPECT_EQ(run.err.find("missing or unreadable"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("\nerror: "), std::string::npos) << run.err;
  // The run's log went to the state directory, not into the install or the working directory.
  EXPECT_TRUE(fs::is_regular_file(d / "state" / "storystage" / "storystage.log"));
  EXPECT_TRUE(fs::is_empty(d / "elsewhere"));
}
