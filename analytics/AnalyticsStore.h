#pragma once
// The local record of usage data: JSON lines in the data directory, one record per line.
// Each record is written atomically (the file is replaced, never appended to in place), the
// file is rotated once it would pass kMaxFileBytes (one older file is kept), and a parent can
// read both files as plain text or delete them with the install id (`storystage analytics`).
//
// A record holds only what is listed here: a sequence number, the UTC time, the random
// install id, the kind ("lifecycle" or "state"), a name and a small map of text values. No
// story names, no voice, no machine identifiers.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace analytics {

struct PendingBatch {
  std::vector<std::string> lines;  // the records, oldest first
  long long lastSeq = 0;           // sequence number of the last line
  bool empty() const { return lines.empty(); }
};

class AnalyticsStore {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr const char* kRotatedFileName = "analytics.1.jsonl";
  static constexpr const char* kInstallIdFileName = "analytics-id";
  static constexpr const char* kSentFileName = "analytics-sent";
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  explicit AnalyticsStore(std::filesystem::path dir);

  // Appends one record; returns its sequence number, 0 when it could not be written.
  long long Append(const std::string& kind, const std::string& name, const std::map<std::string, std::string>& data);

  // Records not yet accepted by the endpoint, oldest first, at most `maxRecords`.
  PendingBatch Pending(size_t maxRecords) const;
  // The endpoint accepted every record up to `seq`.
  void MarkSent(long long seq);
  long long SentThrough() const;

  // Every record line, the rotated file's first.
  std::vector<std::string> ReadAll() const;
  // Deletes the records, the upload mark and the install id (a new one is made on the next
  // record).
  void DeleteAll();
  // A fresh random install id; the records keep the old one until deleted.
  std::string ResetInstallId();
  std::string InstallId();

  const std::filesystem::path& dir() const { return dir_; }
  // Records appended through this store so far (the uploader looks again only when it grows).
  long long appended() const { return appended_; }

 private:
  long long lastSeqOnDisk() const;
  std::filesystem::path dir_;
  long long nextSeq_ = 0;  // 0: not read yet
  std::string installId_;
  long long appended_ = 0;
};

// 32 hex digits from the system's random source.
std::string MakeInstallId();

}  // namespace analytics
