#pragma once
// Opens web and mail links in the desktop's own programs: only https:// and mailto:
// addresses, handed to xdg-open as one argument (no shell), and only when the desktop has a
// program for them; otherwise the caller shows the address itself.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

class LinkOpener {
 public:
  enum class Result { opened, refused, noHandler };

  // An https address with a host, or a mailto address; no spaces, controls or raw non-ASCII.
  static bool IsAllowed(const std::string& url);
  static Result Open(const std::string& url);

  // RFC 3986 percent-encoding: everything but the unreserved characters and `keep`.
  static std::string PercentEncode(std::string_view text, std::string_view keep = {});

  // How programs are run: `start` starts one and does not wait (true when it started);
  // `output` runs one to its end and returns what it printed (none when it failed).
  struct Runner {
    std::function<bool(const std::vector<std::string>& argv)> start;
    std::function<std::optional<std::string>(const std::vector<std::string>& argv)> output;
  };
  // Replaces the runner (tests); an empty one restores the real one.
  static void SetRunner(Runner runner);
};

}  // namespace device
