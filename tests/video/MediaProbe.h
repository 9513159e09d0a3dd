#pragma once
// Test helpers: ask ffprobe/ffmpeg (the peers) about a written file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace media_test {

// Runs argv (no shell) and returns its stdout; rc receives the exit status.
inline std::string Run(const std::vector<std::string>& argv, int* rc = nullptr) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    int devnull = ::open("/dev/null", 1);
    if (devnull >= 0) dup2(devnull, 2);
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

inline nlohmann::json Probe(const std::filesystem::path& file) {
  std::string out =
      Run({"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", file.string()});
  auto j = nlohmann::json::parse(out, nullptr, false);
  return j.is_discarded() ? nlohmann::json::object() : j;
}

inline const nlohmann::json* StreamOf(const nlohmann::json& probe, const std::string& type) {
  if (!probe.contains("streams")) return nullptr;
  for (auto& s : probe["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}

inline int CountStreams(const nlohmann::json& probe, const std::string& type) {
  int n = 0;
  if (probe.contains("streams"))
    for (auto& s : probe["streams"]) n += s.value("codec_type", "") == type;
  return n;
}

inline double Num(const nlohmann::json& j, const std::string& key) {
  if (!j.contains(key)) return -1;
  if (j[key].is_string()) return std::atof(j[key].get<std::string>().c_str());
  return j[key].get<double>();
}

// Where to seek for picture k: ffmpeg's -ss gives the first picture at or after the time.
inline double FrameTime(long long k, double fps = 30) { return k > 0 ? k / fps - 0.001 : 0.0; }

// The first picture at or after `seconds` as RGBA (decoded by ffmpeg), w x h.
inline std::vector<uint8_t> DecodeFrameAt(const std::filesystem::path& file, double seconds, int w, int h) {
  std::string out = Run({"ffmpeg", "-v", "error", "-ss", std::to_string(seconds), "-i", file.string(), "-frames:v", "1",
                         "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  if (out.size() != static_cast<size_t>(w) * h * 4) return {};
  return std::vector<uint8_t>(out.begin(), out.end());
}

// The audio track as mono float at 44.1 kHz.
inline std::vector<float> DecodeAudioMono(const std::filesystem::path& file) {
  std::string out =
      Run({"ffmpeg", "-v", "error", "-i", file.string(), "-vn", "-ac", "1", "-ar", "44100", "-f", "f32le", "-"});
  std::vector<float> s(out.size() / 4);
  std::memcpy(s.data(), out.data(), s.size() * 4);
  return s;
}

using sstest::TempDir;

}  // namespace media_test
