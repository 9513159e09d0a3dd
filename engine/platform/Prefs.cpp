/*
 * Keeps typed key-value preferences in memory, backed by one JSON file. The first access runs
 * load, which fills the shared Store; getters then answer from the map, while setters and
 * deletions change the map and have persist rewrite the whole file. SetFile and Reload just clear
 * the loaded flag, so the next access reads again. A file that cannot be read or parsed is renamed
 * aside and the store starts empty.
 */
#include "engine/platform/Prefs.h"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace engine::Prefs {
namespace {
constexpr uint64_t kMaxPrefsBytes = 16 * 1024 * 1024;
using Value = std::variant<int, float, std::string>;

struct Store {
  fs::path file;
  bool loaded = false;
  std::map<std::string, Value> values;
};

Store& store() {
  static Store s;
  return s;
}

// The default is filled in on first need and kept, so an empty path given to SetFile brings the
// default back.
fs::path resolvedFile() {
  Store& s = store();
  if (s.file.empty()) s.file = Paths::DataDir() / "prefs.json";
  return s.file;
}

void moveAside(const fs::path& f, const std::string& why) {
  fs::path aside = f;
  // The name is fixed, so a newly damaged file replaces an earlier one set aside.
  aside += ".damaged";
  std::error_code ec;
  fs::rename(f, aside, ec);
  Log::Error("preferences file " + f.filename().string() + " is damaged (" + why + "); moved aside to " +
             aside.filename().string() + ", starting with empty preferences");
}

// A writer killed between creating its temporary file and the rename leaves the temporary
// behind; the real file is intact, so the leftovers are only litter.
void removeStaleTemporaries(const fs::path& f) {
  std::error_code ec;
  fs::path dir = f.parent_path().empty() ? fs::path(".") : f.parent_path();
  std::string prefix = ".";  // built step by step: GCC 12 warns falsely on "." + string
  prefix += f.filename().string();
  prefix += ".tmp";
  // Paths are gathered first and removed afterwards, because deleting entries during the walk
  // leaves it unspecified what the iterator still sees.
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(prefix, 0) == 0) stale.push_back(it->path());
  }
  for (auto& p : stale) fs::remove(p, ec);
}

void load() {
  Store& s = store();
  if (s.loaded) return;
  // Set before reading, so a missing or damaged file is dealt with once and not again at each
  // access.
  s.loaded = true;
  s.values.clear();
  fs::path f = resolvedFile();
  removeStaleTemporaries(f);
  std::string text;
  std::error_code ec;
  // Looks at the link itself, so a dangling symbolic link counts as present, fails to read and is
  // moved aside.
  const auto status = fs::symlink_status(f, ec);
  if (ec || !fs::exists(status)) return;
  std::string error;
  if (!Paths::ReadFile(f, text, kMaxPrefsBytes, &error)) {
    // A special file or a huge one is not our preferences: set it aside like a damaged file,
    // so the next write makes a good one.
    moveAside(f, error);
    return;
  }
  try {
    json j = json::parse(text);
    if (!j.is_object()) throw std::runtime_error("not an object");
    // An entry looks like "volume": {"t": "i", "v": 7}, where t is i, f or s and tells which type
    // v holds. One bad entry rejects the whole file.
    for (auto& [k, v] : j.items()) {
      if (!v.is_object() || !v.contains("t") || !v.contains("v")) throw std::runtime_error("bad entry " + k);
      const std::string t = v["t"].get<std::string>();
      const json& val = v["v"];
      if (t == "i") {
        if (!val.is_number_integer()) throw std::runtime_error("bad integer for " + k);
        const long long n = val.get<long long>();
        // Read as long long first so the range can be tested: 3000000000 fits there but not in a
        // 32-bit int, and a plain cast would store a different number.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
          throw std::runtime_error("integer out of range for " + k);
        s.values[k] = static_cast<int>(n);
      } else if (t == "f") {
        // Whole numbers are accepted too, so a v of 2 loads as 2.0f.
        if (!val.is_number()) throw std::runtime_error("bad number for " + k);
        const double d = val.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
          throw std::runtime_error("number out of range for " + k);
        s.values[k] = static_cast<float>(d);
      } else if (t == "s")
        s.values[k] = v["v"].get<std::string>();
      else
        throw std::runtime_error("bad type for " + k);
    }
  } catch (const std::exception& e) {
    // Entries read before the bad one are dropped as well, so the result is the full set or
    // nothing.
    s.values.clear();
    moveAside(f, e.what());
  }
}

// Writes the full map, so load must have run before; otherwise entries that exist only in the file
// would be lost. WriteFileAtomic logs a failure, and the values stay in memory.
void persist() {
  Store& s = store();
  json j = json::object();
  for (auto& [k, v] : s.values) {
    if (auto* i = std::get_if<int>(&v))
      j[k] = {{"t", "i"}, {"v", *i}};
    else if (auto* fl = std::get_if<float>(&v))
      j[k] = {{"t", "f"}, {"v", *fl}};
    else
      j[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
  }
  // Strings are arbitrary bytes from callers; replace invalid UTF-8 rather than throw.
  std::string text = j.dump(1, ' ', false, json::error_handler_t::replace);
  Paths::WriteFileAtomic(resolvedFile(), text.data(), text.size());
}

// Types are not converted: a key stored by SetInt gives GetFloat its default, just as a missing
// key does.
template <class T>
T get(const std::string& key, T def) {
  load();
  auto it = store().values.find(key);
  if (it == store().values.end()) return def;
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  return def;
}

template <class T>
void set(const std::string& key, T value) {
  if constexpr (std::is_same_v<T, float>) {
    // JSON has no infinities or NaN; storing one would damage the whole file.
    if (!std::isfinite(value)) {
      Log::Error("preference " + key + " not stored: the value is not a finite number");
      return;
    }
  }
  load();
  // Replaces the old value together with its type, so a key can change from int to string.
  store().values[key] = std::move(value);
  persist();
}
}  // namespace

int GetInt(const std::string& key, int d) { return get<int>(key, d); }
float GetFloat(const std::string& key, float d) { return get<float>(key, d); }
std::string GetString(const std::string& key, const std::string& d) { return get<std::string>(key, d); }
void SetInt(const std::string& key, int v) { set<int>(key, v); }
void SetFloat(const std::string& key, float v) { set<float>(key, v); }
void SetString(const std::string& key, const std::string& v) { set<std::string>(key, v); }

// True for a stored value of whatever type, so a getter of another type may still return its
// default.
bool HasKey(const std::string& key) {
  load();
  return store().values.count(key) != 0;
}

void DeleteKey(const std::string& key) {
  load();
  // Removing an absent key leaves the file unwritten.
  if (store().values.erase(key)) persist();
}

void DeleteAll() {
  // Loading first moves a damaged file aside before the empty set is written in its place.
  load();
  store().values.clear();
  persist();
}

// Writes even when nothing has changed, which creates the file if there is none.
void Save() {
  load();
  persist();
}

// Nothing is written to the old file here; its values stay in the map until the next load clears
// them.
void SetFile(const fs::path& file) {
  store().file = file;
  store().loaded = false;
}

fs::path File() { return resolvedFile(); }

// Values whose write failed exist only in memory and are gone after the next load.
void Reload() { store().loaded = false; }

}  // namespace engine::Prefs
