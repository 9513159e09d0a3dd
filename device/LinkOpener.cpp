/*
 * Hands links to the desktop's own programs. Open checks the address, asks xdg-mime for the
 * scheme's default handler, and starts xdg-open only when that answer is not blank. Both programs
 * go through one replaceable runner held in a function-local static. The handler query blocks
 * until xdg-mime ends, while xdg-open is left running and its pid is kept for reaping on a later
 * start.
 */
#include "device/LinkOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "diagnostics/Debug.h"

extern char** environ;

namespace device {
namespace {
constexpr size_t kMaxUrl = 2048;
constexpr size_t kMaxOutput = 4096;

// Programs started without waiting are reaped on later calls, so none is left a zombie for long.
std::vector<pid_t>& Started() {
  static std::vector<pid_t> pids;
  return pids;
}

// With WNOHANG, waitpid gives 0 while a child still runs, so only those pids stay listed; a
// finished child or an error drops the entry.
void Reap() {
  std::erase_if(Started(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// The pointers lead into the strings of argv, so argv must outlive the result unchanged. The spawn
// call finds the end of the list by the closing null.
std::vector<char*> Args(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

bool StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  Reap();
  auto args = Args(argv);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  Started().push_back(pid);
  return true;
}

std::optional<std::string> RunForOutput(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  auto args = Args(argv);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read loop would never see end of file after the
  // child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buf[512];
  // Output past the limit is still read but thrown away, so a child that prints a lot cannot block
  // on a full pipe and hang the waitpid below.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    if (out.size() < kMaxOutput) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

LinkOpener::Runner& CurrentRunner() {
  static LinkOpener::Runner runner{StartDetached, RunForOutput};
  return runner;
}

// The strict size test refuses a bare prefix, such as "mailto:" with nothing after it.
bool StartsWith(const std::string& s, std::string_view p) { return s.size() > p.size() && s.starts_with(p); }

bool HostChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }
}  // namespace

bool LinkOpener::IsAllowed(const std::string& url) {
  if (url.size() > kMaxUrl) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f) return false;
  if (StartsWith(url, "mailto:")) return true;
  if (!StartsWith(url, "https://")) return false;
  // A host of letters, digits, dots and dashes, then nothing or a port, path, query or fragment.
  const size_t hostStart = 8;
  size_t end = hostStart;
  while (end < url.size() && HostChar(static_cast<unsigned char>(url[end]))) ++end;
  if (end == hostStart || url[hostStart] == '-' || url[hostStart] == '.') return false;
  return end == url.size() || url[end] == '/' || url[end] == '?' || url[end] == '#' || url[end] == ':';
}

LinkOpener::Result LinkOpener::Open(const std::string& url) {
  if (!IsAllowed(url)) {
    Debug::Log("link: refused " + url.substr(0, 80));
    return Result::refused;
  }
  const std::string scheme = url.starts_with("mailto:") ? "mailto" : "https";
  Runner& r = CurrentRunner();
  // With no program for the scheme, xdg-open would only fail or guess: say so instead.
  const auto handler = r.output ? r.output({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme})
                                : std::optional<std::string>{};
  // A query can succeed and still print only a newline, which counts as no handler.
  const bool hasHandler =
      handler && std::any_of(handler->begin(), handler->end(), [](unsigned char c) { return !std::isspace(c); });
  if (!hasHandler) {
    Debug::Log("link: no program opens " + scheme + " links");
    return Result::noHandler;
  }
  if (!r.start || !r.start({"xdg-open", url})) {
    Debug::Log("link: could not start xdg-open");
    return Result::noHandler;
  }
  Debug::Log("link: opened " + scheme + " link");
  return Result::opened;
}

std::string LinkOpener::PercentEncode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
        keep.find(static_cast<char>(c)) != keep.npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then the low four: a space, 0x20, becomes %20, and a UTF-8 letter
      // gives one such group per byte.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A runner with just one function set is kept as given; Open then reports noHandler for the
// missing half.
void LinkOpener::SetRunner(Runner runner) {
  CurrentRunner() = runner.start || runner.output ? std::move(runner) : Runner{StartDetached, RunForOutput};
}

}  // namespace device
