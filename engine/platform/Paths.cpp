/*
 * Resolves the app's directories and does the file reading and writing that must survive crashes
 * and odd files. The directory getters work out a path on first use from the environment, keep it
 * in a global, and return a reference to that global; the setters overwrite the same globals.
 * WriteFileAtomic replaces a file through a synced temporary and a rename, and ReadFile builds on
 * OpenRegularFile to read regular files up to a size limit.
 */
#include "engine/platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/Log.h"

#ifndef SS_DEFAULT_ASSETS_DIR
#define SS_DEFAULT_ASSETS_DIR ""
#endif

namespace fs = std::filesystem;

namespace engine::Paths {
namespace {
// An empty path means not resolved yet. The getters hand out references to these, so a later
// setter call also changes what an earlier caller's reference shows.
fs::path g_data, g_assets, g_movies, g_state;

fs::path home() {
  const char* h = std::getenv("HOME");
  // Without HOME the temporary directory stands in, so the paths built from it stay absolute.
  return h && *h ? fs::path(h) : fs::temp_directory_path();
}

// A failure is logged and not returned, so callers still get the path and meet the error when they
// use it.
void ensureDir(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) Log::Error("cannot create directory " + p.string() + ": " + ec.message());
}

fs::path videosFromXdg() {
  // xdg-user-dir reads ~/.config/user-dirs.dirs; reading that file ourselves avoids a process spawn.
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  fs::path file = (cfg && *cfg ? fs::path(cfg) : home() / ".config") / "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_VIDEOS_DIR=";
    // The key must start the line, which also passes over commented-out entries.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    const std::string h = "$HOME";
    // With HOME=/home/u, the value "$HOME/Films" has lost its quotes by now and becomes
    // /home/u/Films. No other variable is expanded.
    if (v.rfind(h, 0) == 0) v = home().string() + v.substr(h.size());
    if (!v.empty() && v != home().string()) return v;
  }
  return home() / "Videos";
}
}  // namespace

const fs::path& DataDir() {
  if (g_data.empty()) {
    const char* x = std::getenv("XDG_DATA_HOME");
    g_data = (x && *x ? fs::path(x) : home() / ".local" / "share") / "storystage";
  }
  // Runs on each call, not just the first, so a directory deleted during the run is made again.
  ensureDir(g_data);
  return g_data;
}

const fs::path& AssetsDir() {
  if (g_assets.empty()) {
    const char* env = std::getenv("SS_ASSETS_DIR");
    if (env && *env) {
      g_assets = env;
    } else {
      std::error_code ec;
      // If the link cannot be read, the result is an empty path, for which FindAssetsBeside also
      // returns empty, and the built-in default is used.
      g_assets = FindAssetsBeside(fs::read_symlink("/proc/self/exe", ec));
      if (g_assets.empty()) g_assets = SS_DEFAULT_ASSETS_DIR;
    }
  }
  return g_assets;
}

// For /opt/x/bin/app this tries /opt/x/share/storystage, /opt/x/bin/assets and /opt/x/assets in
// that order. A candidate counts when it has a "catalogue" subdirectory, so an unrelated "assets"
// folder is passed over.
fs::path FindAssetsBeside(const fs::path& exe) {
  if (exe.empty()) return {};
  const fs::path bin = exe.parent_path();
  // Installed (prefix/bin and prefix/share/storystage, wherever the prefix was moved), then
  // the build tree (build/app/storystage and build/assets).
  for (const fs::path& dir :
       {bin.parent_path() / "share" / "storystage", bin / "assets", bin.parent_path() / "assets"}) {
    std::error_code ec;
    if (fs::is_directory(dir / "catalogue", ec)) return dir;
  }
  return {};
}

const fs::path& StateDir() {
  if (g_state.empty()) {
    const char* x = std::getenv("XDG_STATE_HOME");
    g_state = (x && *x ? fs::path(x) : home() / ".local" / "state") / "storystage";
  }
  std::error_code ec;
  // The mode is set just when the directory was absent; one that already exists keeps the
  // permissions it has.
  if (!fs::is_directory(g_state, ec)) {
    ensureDir(g_state);
    // Logs may name a story; only the user reads them.
    fs::permissions(g_state, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  return g_state;
}

const fs::path& MoviesDir() {
  if (g_movies.empty()) g_movies = videosFromXdg();
  ensureDir(g_movies);
  return g_movies;
}

void SetDataDir(const fs::path& p) { g_data = p; }
void SetAssetsDir(const fs::path& p) { g_assets = p; }
void SetMoviesDir(const fs::path& p) { g_movies = p; }
void SetStateDir(const fs::path& p) { g_state = p; }

std::string DataPathString() {
  std::string s = DataDir().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return true;
}

bool WriteFileAtomic(const fs::path& target, const void* data, size_t size) {
  static std::mt19937_64 rng{std::random_device{}()};
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::ostringstream tmpName;
  // The leading dot, file name and ".tmp" form the prefix by which Prefs.cpp finds leftovers of a
  // killed writer; change both together. The random suffix keeps two writers of one target off the
  // same temporary.
  tmpName << "." << target.filename().string() << ".tmp" << std::hex << rng();
  fs::path tmp = dir / tmpName.str();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Saved first, because the calls that build the message may change errno.
    const int err = errno;
    if (err == EROFS || err == EACCES || err == EPERM)
      Log::Error("cannot write " + target.filename().string() + ": the directory " + dir.string() + " is read-only (" +
                 std::strerror(err) + ")");
    else
      Log::Error("cannot write " + target.string() + ": cannot create temporary file (" + std::strerror(err) + ")");
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop moves on by n until nothing is left; an
  // interrupted call is tried again. Size 0 skips the loop and yields an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on a file with missing contents.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  // rename swaps the file in one step, but only within one filesystem, which is why the temporary
  // sits in the target's directory.
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    Log::Error("cannot write " + target.string() + " (disk full or not writable); the previous version is kept");
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the directory does not fail the call, as the new file is already in
  // place.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

int OpenRegularFile(const fs::path& p, std::string* error) {
  // O_NONBLOCK: opening a FIFO (or a device) must not wait for a writer; anything that is not
  // a regular file is then refused before a byte is read.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // Checks the open descriptor and not the path, so the file tested is the one the caller will
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadFile(const fs::path& p, std::string& out, uint64_t maxBytes, std::string* error) {
  const int fd = OpenRegularFile(p, error);
  if (fd < 0) return false;
  struct stat st {};
  ::fstat(fd, &st);
  // An early refusal by reported size, before memory is reserved for the contents.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    if (error) *error = "larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return false;
  }
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = std::strerror(errno);
      ok = false;
      break;
    }
    // Checked again while reading, since a file can grow or report a size smaller than its
    // contents. With maxBytes 10, 8 bytes held and 3 more read make 11, which is refused.
    if (data.size() + static_cast<size_t>(n) > maxBytes) {
      if (error) *error = "larger than " + std::to_string(maxBytes) + " bytes";
      ok = false;
      break;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // On failure out keeps what it held before.
  if (ok) out = std::move(data);
  return ok;
}

// Making a file in a directory needs both write and search permission on it.
bool IsWritableDir(const fs::path& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

}  // namespace engine::Paths
