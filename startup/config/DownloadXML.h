#pragma once
// Fetches the text behind a URL and hands it, with the URL, to every subscriber of the
// static download event. Subscribers share one list and must check the URL they are given.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "engine/net/WebRequest.h"

class DownloadXML : public engine::Singleton<DownloadXML> {
 public:
  // (downloadedData, downloadedUrl) -> a string that DownloadXML does not use.
  using DownloadFinished =
      std::function<std::string(const std::string& downloadedData, const std::string& downloadedUrl)>;

  std::string returnedString;
  // Time-outs and size cap of each download.
  engine::WebRequestOptions options;

  // Starts Download(url) when the network is reachable; otherwise does nothing.
  void StartDownload(const std::string& url);
  engine::Routine Download(std::string url);

  static engine::EventId AddDownloadListener(DownloadFinished callback);
  static void RemoveDownloadListener(engine::EventId id);
  static size_t DownloadListenerCount() { return DownloadEvent.size(); }
  static engine::Event<const std::string&, const std::string&> DownloadEvent;

  int runningDownloads() const { return static_cast<int>(running_.size()); }

  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<std::shared_ptr<engine::WebRequest>> running_;
};
