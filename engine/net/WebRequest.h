#pragma once
// Web requests over libcurl's multi interface. Nothing runs on another thread: transfers
// advance only inside PollWebRequests(), which the frame loop calls once per frame
// (InstallWebRequestPolling), and inside WaitBlocking() for the few places that must block.
//
//   auto req = engine::WebRequest::GetText(url);
//   engine::Wait done = engine::WaitUntil([req] { return req->isDone(); });
//   co_await done;  // a named awaiter: GCC 12 destroys co_await temporaries twice
//   if (!req->hasError()) use(req->text());
//   req->Release();
//
// Failure of any kind (no connection, time-out, HTTP status >= 400, truncated or oversized
// body, write failure, a redirect to another host) sets an error and leaves text() and
// data() empty. Redirects are followed only within the host of the URL asked for.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

struct WebRequestOptions {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  size_t maxBytes = 8u * 1024u * 1024u;
};

enum class WebRequestKind { Text, File, AudioClip };

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  // Plain GET whose body is kept as text.
  static std::shared_ptr<WebRequest> GetText(const std::string& url, const WebRequestOptions& o = {});
  // GET whose body replaces `target` atomically once complete; a failure leaves `target` alone.
  static std::shared_ptr<WebRequest> GetFile(const std::string& url, const std::filesystem::path& target,
                                             const WebRequestOptions& o = {});
  // GET of an audio file; the caller decodes data() with the audio codecs.
  static std::shared_ptr<WebRequest> GetAudioClip(const std::string& url, const WebRequestOptions& o = {});

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  WebRequestKind kind() const { return kind_; }
  bool isDone() const { return done_; }
  bool hasError() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  long responseCode() const { return status_; }
  // The body, empty unless the request finished without error.
  const std::string& text() const { return body_; }
  const std::string& data() const { return body_; }
  const std::filesystem::path& target() const { return target_; }

  // Stops a running transfer and frees its handle; afterwards the request is done with
  // the error "released" unless it had already finished.
  void Release();

  // Drives transfers until this one is done or `maxSeconds` pass (then it fails as timed out).
  // For built-in files read at start-up only: it blocks the main thread.
  bool WaitBlocking(double maxSeconds = 30.0);

  struct Access;  // the transfer loop's way in

 private:
  friend struct Access;
  WebRequest() = default;
  static std::shared_ptr<WebRequest> Start(WebRequestKind kind, const std::string& url,
                                           const std::filesystem::path& target, const WebRequestOptions& o);
  void Finish(int curlCode);
  // True when a redirect answer was handled: followed (the transfer runs again) or refused.
  bool FollowRedirect(long status);
  void Fail(std::string message);

  static constexpr int kMaxRedirects = 5;
  int redirects_ = 0;

  WebRequestKind kind_ = WebRequestKind::Text;
  std::string url_;
  std::filesystem::path target_;
  WebRequestOptions options_;
  void* easy_ = nullptr;
  bool done_ = false;
  bool overflow_ = false;
  long status_ = 0;
  std::string error_;
  std::string body_;
  char errbuf_[256] = {};
};

// Whether `to` is on the host of `from`: the same host name and port, or the move from http
// to https on the default ports.
bool SameHost(const std::string& from, const std::string& to);

// Advances every running request; finished ones become done. Cheap when nothing runs.
void PollWebRequests();
// Number of requests still running (tests, diagnostics).
int RunningWebRequests();
// Registers PollWebRequests with the frame loop (input phase). Idempotent: calling it again
// replaces the earlier registration, so it is safe after an engine reset.
void InstallWebRequestPolling();

}  // namespace engine
