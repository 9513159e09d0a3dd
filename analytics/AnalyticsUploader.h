#pragma once
// Sends the local records to the deployment's endpoint, if one is set (none by default).
// Batches of at most kBatchSize records go as one POST of JSON lines over https (plain http
// only to this machine's loopback, for testing). A record counts as sent only once the
// endpoint answered 2xx; after an error the same records go again in the next try, after a
// growing pause, and never twice once accepted.
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsStore.h"

namespace engine {
class WebRequest;
}

namespace analytics {

// The endpoint as a deployment setting: "analyticsUrl" in "server.json" of the data
// directory, or --analytics-url URL. Empty (the default) keeps everything local.
bool SetEndpoint(const std::string& url);
const std::string& Endpoint();
// https://host/..., or http:// to 127.0.0.1, localhost or [::1].
bool IsAcceptableEndpoint(const std::string& url);
bool LoadEndpointSetting(const std::vector<std::string>& args);

class AnalyticsUploader {
 public:
  static constexpr size_t kBatchSize = 50;
  static constexpr double kFirstRetrySeconds = 30;
  static constexpr double kMaxRetrySeconds = 600;

  explicit AnalyticsUploader(AnalyticsStore& store) : store_(store) {}
  ~AnalyticsUploader();

  // Called every frame with the wall-clock time: finishes a sent batch and starts the next
  // one when records wait (`force` skips the wait for a full batch, e.g. on pause or quit).
  void Poll(double now, bool force = false);
  // Quit: one last try, waiting at most `seconds`.
  void FlushBlocking(double seconds);
  bool busy() const { return request_ != nullptr; }
  int failures() const { return failures_; }

 private:
  void finish();
  AnalyticsStore& store_;
  std::shared_ptr<engine::WebRequest> request_;
  long long inFlightLast_ = 0;
  double nextTry_ = 0;
  int failures_ = 0;
  long long seenAppended_ = -1;  // the store's count at the last look
};

}  // namespace analytics
