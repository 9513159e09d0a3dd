#pragma once
// Persistent preferences: integers, floats and strings by key.
// Every write is durable when the call returns (temporary file, flush, rename).
// A damaged file is moved aside with a log line and reads as empty.
#include <filesystem>
#include <string>

namespace engine::Prefs {

int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetInt(const std::string& key, int value);
void SetFloat(const std::string& key, float value);
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
// Writes are already durable; Save exists for callers that flush explicitly.
void Save();

// The file lives in the data directory unless set (tests). Setting it reloads.
void SetFile(const std::filesystem::path& file);
std::filesystem::path File();
// Forgets the in-memory copy; the next access reads the file again.
void Reload();

}  // namespace engine::Prefs
