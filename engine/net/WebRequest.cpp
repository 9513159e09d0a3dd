/*
 * Runs web requests as transfers on one shared curl multi handle. Start sets up an easy handle and
 * puts the request in the running map; drain lets curl move data into the body through onBody,
 * takes finished transfers out of the map and passes them to Finish, which follows a redirect,
 * records a failure, writes the target file or marks the request done. Transfers advance only
 * while PollWebRequests or WaitBlocking is being called. An easy handle has to leave the multi
 * handle before it is cleaned up or started again.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace engine {
namespace {

struct Multi {
  CURLM* handle = nullptr;
  // Holds a reference for as long as the transfer runs, because curl itself keeps only raw
  // pointers to the request and its error buffer.
  std::map<CURL*, std::shared_ptr<WebRequest>> running;
  Multi() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    handle = curl_multi_init();
  }
  ~Multi() {
    // Requests still held by callers release their own handles; drop ours first.
    for (auto& [easy, req] : running) curl_multi_remove_handle(handle, easy);
    // May destroy requests, whose destructors free their easy handles; this has to come after the
    // removal above and before the multi handle goes.
    running.clear();
    curl_multi_cleanup(handle);
  }
};

Multi& multi() {
  static Multi m;
  return m;
}

size_t onBody(char* data, size_t size, size_t count, void* user);

struct UrlParts {
  std::string scheme, host;
  long port = 0;
};

bool Parse(const std::string& url, UrlParts& out) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  // The first part that cannot be read clears ok, and the later calls then do nothing.
  auto get = [&](CURLUPart part, unsigned flags, std::string& into) {
    char* v = nullptr;
    if (!ok || curl_url_get(u, part, &v, flags) != CURLUE_OK || !v) {
      ok = false;
      return;
    }
    into = v;
    curl_free(v);
  };
  // CURLU_DEFAULT_PORT fills in the scheme's port when the URL names none, so an https URL with no
  // port equals one with 443.
  std::string port;
  get(CURLUPART_SCHEME, 0, out.scheme);
  get(CURLUPART_HOST, 0, out.host);
  get(CURLUPART_PORT, CURLU_DEFAULT_PORT, port);
  curl_url_cleanup(u);
  if (!ok) return false;
  // Schemes and host names ignore case, so both are lowered before they are compared.
  for (auto* s : {&out.scheme, &out.host})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out.port = std::strtol(port.c_str(), nullptr, 10);
  return true;
}

}  // namespace

// The same host name and port; http may move up to https on the default ports, never down.
bool SameHost(const std::string& from, const std::string& to) {
  UrlParts a, b;
  if (!Parse(from, a) || !Parse(to, b) || a.host.empty() || a.host != b.host) return false;
  // A move from http on port 8080 to https on 8443 is refused even on the same host, since the
  // step up needs exactly 80 and 443.
  if (a.scheme == b.scheme) return a.port == b.port;
  return a.scheme == "http" && b.scheme == "https" && a.port == 80 && b.port == 443;
}

struct WebRequest::Access {
  static size_t Body(WebRequest& r, const char* data, size_t n) {
    // Checked before appending, so body_ stays within maxBytes: with a limit of 100, 90 bytes held
    // and 20 arriving, the whole chunk is dropped and the transfer ends.
    if (r.body_.size() + n > r.options_.maxBytes) {
      r.overflow_ = true;
      return 0;  // makes curl stop with a write error
    }
    r.body_.append(data, n);
    return n;
  }
  static void Done(WebRequest& r, CURLcode code) { r.Finish(static_cast<int>(code)); }
};

namespace {
size_t onBody(char* data, size_t size, size_t count, void* user) {
  return WebRequest::Access::Body(*static_cast<WebRequest*>(user), data, size * count);
}

void drain() {
  Multi& m = multi();
  int running = 0;
  curl_multi_perform(m.handle, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    // Both values are copied out now because msg is no longer valid once the handle is removed
    // from the multi handle.
    CURL* easy = msg->easy_handle;
    CURLcode code = msg->data.result;
    auto it = m.running.find(easy);
    if (it == m.running.end()) continue;
    // This copy keeps the request alive through Done, as the map may have held the last reference.
    std::shared_ptr<WebRequest> req = it->second;
    m.running.erase(it);
    // Must precede Done, which either frees the handle or adds it again for a redirect; curl
    // refuses to add one that is still attached.
    curl_multi_remove_handle(m.handle, easy);
    WebRequest::Access::Done(*req, code);
  }
}
}  // namespace

std::shared_ptr<WebRequest> WebRequest::GetText(const std::string& url, const WebRequestOptions& o) {
  return Start(WebRequestKind::Text, url, {}, o);
}

std::shared_ptr<WebRequest> WebRequest::GetFile(const std::string& url, const std::filesystem::path& target,
                                                const WebRequestOptions& o) {
  return Start(WebRequestKind::File, url, target, o);
}

std::shared_ptr<WebRequest> WebRequest::GetAudioClip(const std::string& url, const WebRequestOptions& o) {
  return Start(WebRequestKind::AudioClip, url, {}, o);
}

// Returns a request in every case: one that cannot start comes back already done and carrying its
// error, so callers test that instead of null.
std::shared_ptr<WebRequest> WebRequest::Start(WebRequestKind kind, const std::string& url,
                                              const std::filesystem::path& target, const WebRequestOptions& o) {
  std::shared_ptr<WebRequest> r(new WebRequest());
  r->kind_ = kind;
  r->url_ = url;
  r->target_ = target;
  r->options_ = o;
  if (url.empty()) {
    r->Fail("empty URL");
    return r;
  }
  if (kind == WebRequestKind::File && target.empty()) {
    r->Fail("no target file");
    return r;
  }
  Multi& m = multi();
  CURL* easy = curl_easy_init();
  if (!easy) {
    r->Fail("cannot create transfer");
    return r;
  }
  r->easy_ = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // Redirects are followed by hand (Finish), and only within the host asked for: a content
  // server must not hand us another host's pages, nor local files.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, o.totalTimeoutMs);
  // Lets curl stop early when the size is announced; Access::Body counts what really arrives.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBytes));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "storystage/0.1");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r->errbuf_);
  if (curl_multi_add_handle(m.handle, easy) != CURLM_OK) {
    // easy_ is already set, so the destructor frees the handle.
    r->Fail("cannot start transfer");
    return r;
  }
  m.running.emplace(easy, r);
  return r;
}

WebRequest::~WebRequest() {
  // A running request is held by the map, so when this runs the handle is already detached and
  // only needs freeing.
  if (easy_) {
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
  }
}

// Ends the request and drops any partial body, but leaves easy_ for the caller or the destructor
// to free.
void WebRequest::Fail(std::string message) {
  body_.clear();
  body_.shrink_to_fit();
  error_ = std::move(message);
  done_ = true;
  Log::Warning("web request " + url_ + " failed: " + error_);
}

// True means the redirect was dealt with, either restarted or failed, and done_ tells which. False
// means the response is final and Finish should judge it.
bool WebRequest::FollowRedirect(long status) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
  CURL* easy = static_cast<CURL*>(easy_);
  char* location = nullptr;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
  if (!location) return false;  // a 3xx without a place to go is the answer itself
  const std::string next = location;
  if (redirects_ >= kMaxRedirects) {
    Fail("more than " + std::to_string(kMaxRedirects) + " redirects");
    return true;
  }
  // url_ keeps the URL first asked for, so each hop is compared with that and not with the hop
  // before it.
  if (!SameHost(url_, next)) {
    Fail("redirected away from the host asked for, to " + next);
    return true;
  }
  ++redirects_;
  // Drops the redirect response's own body, which would otherwise stand in front of the real one.
  body_.clear();
  overflow_ = false;
  curl_easy_setopt(easy, CURLOPT_URL, next.c_str());
  Multi& m = multi();
  if (curl_multi_add_handle(m.handle, easy) != CURLM_OK) {
    Fail("cannot follow the redirect");
    return true;
  }
  m.running.emplace(easy, shared_from_this());
  return true;
}

void WebRequest::Finish(int curlCode) {
  auto code = static_cast<CURLcode>(curlCode);
  CURL* easy = static_cast<CURL*>(easy_);
  long status = 0;
  // A file URL has no response code and leaves status at 0, which passes the HTTP check below.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  status_ = status;
  if (code == CURLE_OK && !overflow_ && FollowRedirect(status)) {
    if (!done_) return;  // under way again
  } else if (overflow_ || code == CURLE_FILESIZE_EXCEEDED) {
    // Tested before the general error case, because a chunk refused by Body arrives here as a mere
    // write error.
    Fail("response larger than " + std::to_string(options_.maxBytes) + " bytes");
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    Fail("timed out");
  } else if (code != CURLE_OK) {
    std::string detail = errbuf_[0] ? std::string(errbuf_) : std::string(curl_easy_strerror(code));
    Fail(detail);
  } else if (status >= 400) {
    Fail("HTTP status " + std::to_string(status));
  } else if (kind_ == WebRequestKind::File) {
    // The target is touched only after the whole body has arrived, so a failed transfer leaves an
    // existing file as it was.
    if (Paths::WriteFileAtomic(target_, body_.data(), body_.size())) {
      done_ = true;
    } else {
      Fail("cannot write " + target_.filename().string());
    }
  } else {
    done_ = true;
  }
  curl_easy_cleanup(easy);
  easy_ = nullptr;
}

// Cancels a running transfer and marks it done with the error "released". Without a handle it does
// nothing, so calling it again or after Finish changes nothing.
void WebRequest::Release() {
  if (easy_) {
    Multi& m = multi();
    CURL* easy = static_cast<CURL*>(easy_);
    auto it = m.running.find(easy);
    curl_multi_remove_handle(m.handle, easy);
    curl_easy_cleanup(easy);
    easy_ = nullptr;
    // A request that failed to start is done but still has its handle; its own error is kept.
    if (!done_) {
      body_.clear();
      error_ = "released";
      done_ = true;
    }
    if (it != m.running.end()) m.running.erase(it);  // may drop the last reference: nothing after this
    return;
  }
}

bool WebRequest::WaitBlocking(double maxSeconds) {
  using Clock = std::chrono::steady_clock;
  // Keeps the request alive when drain or Release drops the map's reference during the wait.
  auto self = shared_from_this();
  auto until = Clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!done_) {
    // Serves the other running requests too, so they may finish during this wait. Running it
    // before the time check gives even a limit of 0 one round.
    drain();
    if (done_) break;
    if (Clock::now() >= until) {
      Release();
      // Replaces the "released" that Release has just set.
      error_ = "timed out";
      break;
    }
    int fds = 0;
    // Sleeps until there is socket activity or 10 ms have passed instead of spinning, so the limit
    // may be overrun by about that much.
    curl_multi_poll(multi().handle, nullptr, 0, 10, &fds);
  }
  return !hasError();
}

void PollWebRequests() {
  if (multi().running.empty()) return;
  drain();
}

int RunningWebRequests() { return static_cast<int>(multi().running.size()); }

}  // namespace engine
