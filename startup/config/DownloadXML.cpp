#include "startup/config/DownloadXML.h"

#include <algorithm>

#include "diagnostics/Debug.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"

engine::Event<const std::string&, const std::string&> DownloadXML::DownloadEvent;

void DownloadXML::Awake() { engine::InstallWebRequestPolling(); }

void DownloadXML::StartDownload(const std::string& url) {
  if (!engine::Reachability::IsReachable()) return;
  StartRoutine(Download(url));
}

engine::Routine DownloadXML::Download(std::string url) {
  auto request = engine::WebRequest::GetText(url, options);
  running_.push_back(request);
  // A named awaiter: GCC 12 destroys non-trivial temporaries of a co_await expression twice.
  engine::Wait untilDone = engine::WaitUntil([request] { return request->isDone(); });
  co_await untilDone;
  // A failed request hands on its (empty) text: subscribers decide what an empty text means.
  std::string text = request->text();
  request->Release();
  std::erase(running_, request);
  returnedString = text;
  if (!DownloadEvent.empty()) DownloadEvent.Raise(text, url);
}

engine::EventId DownloadXML::AddDownloadListener(DownloadFinished callback) {
  return DownloadEvent.Add([cb = std::move(callback)](const std::string& data, const std::string& url) {
    if (cb) cb(data, url);
  });
}

void DownloadXML::RemoveDownloadListener(engine::EventId id) { DownloadEvent.Remove(id); }

void DownloadXML::OnDestroy() {
  for (auto& r : running_) r->Release();
  running_.clear();
}
