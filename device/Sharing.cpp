/*
 * Shares a finished video by putting its file URI on the clipboard or by showing it in the
 * desktop's file manager. Both ways first resolve the given path through VideoInMovies, and an
 * empty result there means refusal, so no command is built and nothing is copied. Showing tries a
 * list of commands in order through one replaceable launcher, and the first that succeeds ends the
 * search.
 */
#include "device/Sharing.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "diagnostics/Debug.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/Paths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
constexpr const char* kTimeoutSeconds = "5";  // a file manager that never answers must not hang the app

// Blocks the caller until the program ends. Only a normal exit with status 0 counts as success, so
// a failed or killed command lets ShowInFileManager try the next one.
bool RunAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Sharing::Launcher& CurrentLauncher() {
  static Sharing::Launcher launcher = RunAndWait;
  return launcher;
}

// Walks PATH entry by entry. For "/bin:/usr/bin" the entries span 0 to 4 and 5 to 13, then start
// becomes 14, past the size of 13, and the loop ends. Empty entries are skipped.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all(path);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const fs::path candidate = fs::path(all.substr(start, end - start)) / program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// file:// URI of an absolute path, with everything but unreserved characters and '/' escaped.
std::string FileUri(const fs::path& p) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : p.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
}  // namespace

std::string Sharing::GetAndroidExternalStoragePath() {
  try {
    // A failure to get the folder becomes an empty string, which VideoInMovies turns into a
    // refusal.
    return engine::Paths::MoviesDir().string();
  } catch (const std::exception& e) {
    Debug::Log(std::string("Movies folder: ") + e.what());
    return {};
  }
}

// The video's absolute path, or empty when `filepath` is not a file in the Movies folder.
namespace {
fs::path VideoInMovies(const std::string& filepath) {
  const std::string movies = Sharing::GetAndroidExternalStoragePath();
  if (movies.empty() || filepath.empty()) return {};
  std::error_code ec;
  // Links are resolved on both sides, so a Movies folder that is itself a link still matches the
  // files in it.
  const fs::path folder = fs::weakly_canonical(movies, ec);
  if (ec) return {};
  // A story keeps its video's name, relative to the Movies folder.
  const fs::path given(filepath);
  const fs::path file = fs::weakly_canonical(given.is_relative() ? fs::path(movies) / given : given, ec);
  if (ec || !fs::is_regular_file(file, ec)) return {};
  // Only what lies inside the Movies folder: no climbing out through "..", nor links.
  auto [f, m] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  // The paths are compared by component, not by text: /a/Movies2/x.mp4 differs from /a/Movies at
  // the second name, although the text begins alike. The folder must be used up and the file must
  // have something left.
  if (f != folder.end() || m == file.end()) return {};
  return file;
}
}  // namespace

std::string Sharing::VideoUri(const std::string& filepath) {
  const fs::path file = VideoInMovies(filepath);
  return file.empty() ? std::string() : FileUri(file);
}

bool Sharing::CopyToClipboard(const std::string& filepath) {
  const std::string uri = VideoUri(filepath);
  if (uri.empty()) {
    Debug::Log("share: refused to copy " + filepath + " (not a video in the Movies folder)");
    return false;
  }
  return engine::Clipboard::SetText(uri);
}

std::vector<std::vector<std::string>> Sharing::ShowCommands(const std::string& filepath) {
  const fs::path file = VideoInMovies(filepath);
  if (file.empty()) return {};
  const std::string uri = FileUri(file);
  std::vector<std::vector<std::string>> commands;
  // Both tools parse the URI out of a larger text argument. FileUri has already turned a quote
  // into %27 and a comma into %2C, so a file name cannot end the quoted string for gdbus or split
  // the array for dbus-send. The timeout is in seconds for gdbus and in milliseconds for
  // dbus-send, hence "5" followed by "000".
  if (OnPath("gdbus"))
    commands.push_back({"gdbus", "call", "--session", "--timeout", kTimeoutSeconds, "--dest",
                        "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1", "--method",
                        "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""});
  else if (OnPath("dbus-send"))
    commands.push_back({"dbus-send", "--session", "--print-reply",
                        std::string("--reply-timeout=") + kTimeoutSeconds + "000",
                        "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                        "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"});
  // Comes last because it only opens the containing folder and does not point out the video; it is
  // also the sole command when neither D-Bus tool is found.
  commands.push_back({"xdg-open", file.parent_path().string()});
  return commands;
}

bool Sharing::ShowInFileManager(const std::string& filepath) {
  const auto commands = ShowCommands(filepath);
  if (commands.empty()) {
    Debug::Log("share: refused to show " + filepath + " (not a video in the Movies folder)");
    return false;
  }
  // Each launch is waited for, so the order of the list is the order of preference and at most one
  // command succeeds.
  for (const auto& argv : commands) {
    if (CurrentLauncher()(argv)) {
      Debug::Log("share: shown with " + argv[0] + ": " + filepath);
      return true;
    }
  }
  Debug::Log("share: no file manager could show " + filepath);
  return false;
}

bool Sharing::CopyVideoToCameraRoll(const std::string& /*filepath*/) { return true; }

// An empty launcher brings back RunAndWait, so CurrentLauncher can be called without a check.
void Sharing::SetLauncher(Launcher launcher) { CurrentLauncher() = launcher ? std::move(launcher) : RunAndWait; }
