/*
 * Holds the process-wide endpoint and posts stored records to it, one request at a time.
 * LoadEndpointSetting picks the address and SetEndpoint checks it; while it is empty, Poll and
 * FlushBlocking do nothing. Poll first settles a finished request, then decides whether a new
 * batch is due. A 2xx answer moves the store's mark to the last record of that batch, while any
 * other outcome leaves the mark alone and sets a pause.
 */
#include "analytics/AnalyticsUploader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "diagnostics/Debug.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Paths.h"

namespace analytics {
namespace {
std::string g_endpoint;

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

bool IsAcceptableEndpoint(const std::string& url) {
  if (url.size() > 2048) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  std::string u = lower(url);
  // Cuts the host out of the lower-cased address without its port: localhost:8080 gives localhost,
  // and [::1]:8080 keeps its brackets. An address with user data before an @ gives an empty host,
  // which both schemes below refuse.
  auto hostOf = [&](size_t from) {
    std::string rest = u.substr(from);
    size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    if (authority.find('@') != std::string::npos) return std::string();
    if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
  };
  if (u.rfind("https://", 0) == 0) return !hostOf(8).empty();
  if (u.rfind("http://", 0) == 0) {
    std::string host = hostOf(7);
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
  }
  return false;
}

bool SetEndpoint(const std::string& url) {
  if (!url.empty() && !IsAcceptableEndpoint(url)) {
    Debug::Log("Refusing the analytics endpoint (https only, plain http to loopback): " + url);
    // A refused address also clears the earlier one, so nothing goes to an endpoint the caller
    // believes was replaced.
    g_endpoint.clear();
    return false;
  }
  g_endpoint = url;
  return true;
}

const std::string& Endpoint() { return g_endpoint; }

bool LoadEndpointSetting(const std::vector<std::string>& args) {
  std::string url = g_endpoint;
  auto file = engine::Paths::DataDir() / "server.json";
  std::error_code ec;
  std::string text;
  if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) <= 64 * 1024 &&
      engine::Paths::ReadFile(file, text)) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_discarded() && j.is_object() && j.contains("analyticsUrl") && j["analyticsUrl"].is_string())
      url = j["analyticsUrl"].get<std::string>();
  }
  // Arguments are read after server.json and therefore win over it; if the option is repeated, the
  // last one counts.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--analytics-url" && i + 1 < args.size())
      url = args[++i];
    else if (args[i].rfind("--analytics-url=", 0) == 0)
      url = args[i].substr(16);
  }
  return SetEndpoint(url);
}

AnalyticsUploader::~AnalyticsUploader() {
  if (request_) request_->Release();
}

void AnalyticsUploader::finish() {
  if (!request_ || !request_->isDone()) return;
  // Only a 2xx answer takes the records; a redirect or anything else keeps them.
  const long status = request_->responseCode();
  if (!request_->hasError() && status >= 200 && status < 300) {
    store_.MarkSent(inFlightLast_);
    failures_ = 0;
    nextTry_ = 0;
  } else {
    ++failures_;
    Debug::LogWarning("analytics: upload failed, the records stay for the next try: " +
                      (request_->hasError() ? request_->error() : "HTTP status " + std::to_string(status)));
  }
  request_->Release();
  request_.reset();
}

void AnalyticsUploader::Poll(double now, bool force) {
  if (g_endpoint.empty()) return;
  if (request_) {
    finish();
    if (request_) return;
    // A success has just reset failures_ to 0, so a count above 0 means that this very request
    // failed.
    if (failures_ > 0) {
      // The pause doubles with each failure in a row: 30, 60, 120, 240 and 480 seconds, then 600
      // at most.
      double wait = std::min(kMaxRetrySeconds, kFirstRetrySeconds * std::pow(2.0, failures_ - 1));
      nextTry_ = now + wait;
      return;
    }
  }
  if (now < nextTry_) return;
  // The files are read only when something was added since the last look, or when asked.
  if (!force && store_.appended() == seenAppended_) return;
  seenAppended_ = store_.appended();
  PendingBatch batch = store_.Pending(kBatchSize);
  // Unforced, a batch goes out only when it is full: 49 waiting records stay, 50 are sent.
  if (batch.empty() || (!force && batch.lines.size() < kBatchSize)) return;
  std::string body;
  for (const auto& l : batch.lines) body += l + "\n";
  engine::WebRequestOptions o;
  o.connectTimeoutMs = 5000;
  o.totalTimeoutMs = 15000;
  o.maxBytes = 64 * 1024;
  // Kept until the answer arrives, because records appended meanwhile must not be marked as sent.
  inFlightLast_ = batch.lastSeq;
  request_ = engine::WebRequest::PostText(g_endpoint, body, "application/x-ndjson", o);
}

void AnalyticsUploader::FlushBlocking(double seconds) {
  if (g_endpoint.empty()) return;
  if (!request_) {
    // Poll is given time 0 here, so a pending pause would otherwise block this last try.
    nextTry_ = 0;
    Poll(0, true);
  }
  if (request_) {
    request_->WaitBlocking(seconds);
    finish();
  }
}

}  // namespace analytics
