/*
 * Keeps usage records as JSON lines in two files of one directory, beside small files for the
 * install id and the upload mark. Append numbers a record, rotates the current file when needed
 * and rewrites it whole. Pending compares the numbers on disk with the mark that MarkSent leaves,
 * so upload progress survives a restart without changing the records. The next number and the
 * install id are cached in memory on first use, and DeleteAll clears both caches along with the
 * files.
 */
#include "analytics/AnalyticsStore.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "diagnostics/Debug.h"
#include "engine/platform/Paths.h"

namespace analytics {
namespace {

std::string utcNow() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::vector<std::string> readLines(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::string text;
  std::error_code ec;
  if (!std::filesystem::exists(p, ec) || !engine::Paths::ReadFile(p, text)) return out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// A line that isn't a JSON object with an integer seq counts as 0, below the numbers Append gives
// out, which start at 1 in an empty store.
long long seqOf(const std::string& line) {
  auto j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("seq") || !j["seq"].is_number_integer()) return 0;
  return j["seq"].get<long long>();
}

bool isHexId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string MakeInstallId() {
  std::random_device rd;
  static const char* kHex = "0123456789abcdef";
  std::string id;
  // Eight draws of four digits give the 32 characters that isHexId demands; each digit uses up the
  // lowest four bits left in the draw.
  for (int i = 0; i < 8; ++i) {
    unsigned v = rd();
    for (int k = 0; k < 4; ++k) {
      id += kHex[v & 0xf];
      v >>= 4;
    }
  }
  return id;
}

AnalyticsStore::AnalyticsStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

std::string AnalyticsStore::InstallId() {
  if (!installId_.empty()) return installId_;
  std::string text;
  auto p = dir_ / kInstallIdFileName;
  std::error_code ec;
  if (std::filesystem::exists(p, ec) && engine::Paths::ReadFile(p, text)) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A damaged or hand-edited id is not taken over; installId_ stays empty and a new one is made
    // and written below.
    if (isHexId(text)) installId_ = text;
  }
  if (installId_.empty()) ResetInstallId();
  return installId_;
}

std::string AnalyticsStore::ResetInstallId() {
  installId_ = MakeInstallId();
  std::string text = installId_ + "\n";
  engine::Paths::WriteFileAtomic(dir_ / kInstallIdFileName, text.data(), text.size());
  return installId_;
}

long long AnalyticsStore::lastSeqOnDisk() const {
  long long last = 0;
  for (const auto& line : ReadAll()) last = std::max(last, seqOf(line));
  return last;
}

long long AnalyticsStore::Append(const std::string& kind, const std::string& name,
                                 const std::map<std::string, std::string>& data) {
  // Numbering continues from the highest record in either file: if 41 is the highest on disk, this
  // record gets 42. The files are scanned only while nextSeq_ is 0.
  if (nextSeq_ == 0) nextSeq_ = lastSeqOnDisk() + 1;
  nlohmann::json j;
  j["seq"] = nextSeq_;
  j["time"] = utcNow();
  j["install"] = InstallId();
  j["kind"] = kind;
  j["name"] = name;
  j["data"] = nlohmann::json::object();
  for (const auto& [k, v] : data) j["data"][k] = v;
  // Invalid UTF-8 is replaced instead of making dump throw. Line breaks inside values come out
  // escaped, so a record stays on one line.
  std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  const auto current = dir_ / kFileName;
  std::string text;
  if (std::filesystem::exists(current, ec)) engine::Paths::ReadFile(current, text);
  // With 65,400 bytes in the file, a line of 200 would make 65,600, over the limit of 65,536, so
  // the file is rotated first. The test for empty text lets a single oversized record still be
  // written.
  if (!text.empty() && text.size() + line.size() > kMaxFileBytes) {
    // The older file gives way: at most two files' worth is ever kept.
    std::filesystem::rename(current, dir_ / kRotatedFileName, ec);
    if (ec) {
      Debug::LogWarning("analytics: cannot rotate the record file: " + ec.message());
      return 0;
    }
    text.clear();
  }
  text += line;
  if (!engine::Paths::WriteFileAtomic(current, text.data(), text.size())) return 0;
  ++appended_;
  // The number moves on only after a successful write, so a failed record leaves its number for
  // the next one.
  return nextSeq_++;
}

std::vector<std::string> AnalyticsStore::ReadAll() const {
  auto out = readLines(dir_ / kRotatedFileName);
  auto now = readLines(dir_ / kFileName);
  out.insert(out.end(), now.begin(), now.end());
  return out;
}

long long AnalyticsStore::SentThrough() const {
  std::string text;
  auto p = dir_ / kSentFileName;
  std::error_code ec;
  if (!std::filesystem::exists(p, ec) || !engine::Paths::ReadFile(p, text)) return 0;
  try {
    return std::stoll(text);
  } catch (...) {
    return 0;
  }
}

void AnalyticsStore::MarkSent(long long seq) {
  std::string text = std::to_string(seq) + "\n";
  engine::Paths::WriteFileAtomic(dir_ / kSentFileName, text.data(), text.size());
}

PendingBatch AnalyticsStore::Pending(size_t maxRecords) const {
  PendingBatch b;
  long long sent = SentThrough();
  auto lines = ReadAll();
  long long last = 0;
  for (const auto& l : lines) last = std::max(last, seqOf(l));
  // Records deleted by hand start the numbering again: the old mark no longer applies.
  if (sent > last) sent = 0;
  for (const auto& l : lines) {
    long long s = seqOf(l);
    // Unreadable lines have number 0 and are skipped here even when nothing has been sent yet.
    if (s <= sent) continue;
    if (b.lines.size() >= maxRecords) break;
    b.lines.push_back(l);
    b.lastSeq = s;
  }
  return b;
}

void AnalyticsStore::DeleteAll() {
  std::error_code ec;
  for (const char* name : {kFileName, kRotatedFileName, kSentFileName, kInstallIdFileName})
    std::filesystem::remove(dir_ / name, ec);
  installId_.clear();
  // Zero makes the next Append look at the disk again, so numbering restarts at 1 once the files
  // are gone.
  nextSeq_ = 0;
}

}  // namespace analytics
