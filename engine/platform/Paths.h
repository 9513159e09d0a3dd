#pragma once
// Where the app keeps its data, finds its built-in assets and puts videos.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine::Paths {

// Persistent private data directory: $XDG_DATA_HOME/storystage or ~/.local/share/storystage.
// Created on first use.
const std::filesystem::path& DataDir();
// Built-in assets: the override, else $SS_ASSETS_DIR, else those found beside the program.
const std::filesystem::path& AssetsDir();
// The assets of a program at `exe`: prefix/share/storystage for an installed one, else the
// build tree's assets/ beside or above it; empty when there are none.
std::filesystem::path FindAssetsBeside(const std::filesystem::path& exe);
// The user's videos directory (xdg-user-dir VIDEOS, default ~/Videos). Created on first use.
const std::filesystem::path& MoviesDir();

// Logs, crash reports and the window's place: $XDG_STATE_HOME/storystage or
// ~/.local/state/storystage, private to the user. Created on first use.
const std::filesystem::path& StateDir();

// Overrides (command line, tests). An empty path restores the default.
void SetDataDir(const std::filesystem::path& p);
void SetStateDir(const std::filesystem::path& p);
void SetAssetsDir(const std::filesystem::path& p);
void SetMoviesDir(const std::filesystem::path& p);

// The data directory as a string with a trailing separator, as the app composes file names.
std::string DataPathString();

// True when `name` is a plain file name: not empty, no separator, not "." or "..", no NUL.
bool IsPlainFileName(const std::string& name);

// Writes bytes to `target` durably: temporary file in the same directory, flush, fsync, rename.
// Returns false (and logs) on failure; the previous file is then untouched.
bool WriteFileAtomic(const std::filesystem::path& target, const void* data, size_t size);
// Reads a whole regular file. Anything else (a FIFO, a device, a directory) is refused
// without blocking, as is a file larger than maxBytes. *error (when given) says why.
bool ReadFile(const std::filesystem::path& p, std::string& out, uint64_t maxBytes = uint64_t{1} << 31,
              std::string* error = nullptr);
// Opens a regular file for reading without blocking on special files; -1 (and *error) for
// anything else. The caller closes the descriptor.
int OpenRegularFile(const std::filesystem::path& p, std::string* error = nullptr);
// The directory exists and files can be made in it.
bool IsWritableDir(const std::filesystem::path& dir);

}  // namespace engine::Paths
