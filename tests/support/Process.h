#pragma once
// Runs a program as a child for tests of whole executables: argv (no shell), environment
// changes, working directory, stdout and stderr collected. Header-only.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sstest {

struct ProcessResult {
  int code = -1;   // exit code, or 128 + signal
  int signal = 0;  // the signal that ended it, 0 when it exited
  std::string out, err;
};

struct ProcessOptions {
  std::map<std::string, std::string> env;  // an empty value unsets the variable
  std::filesystem::path cwd;               // empty: the test's own
  int timeoutSeconds = 120;                // then the child is killed
};

inline void ApplyChildOptions(const ProcessOptions& o) {
  for (auto& [k, v] : o.env) {
    if (v.empty())
      unsetenv(k.c_str());
    else
      setenv(k.c_str(), v.c_str(), 1);
  }
  if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
}

inline ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& o = {}) {
  ProcessResult r;
  if (argv.empty()) return r;
  int outp[2], errp[2];
  if (pipe(outp) != 0) return r;
  if (pipe(errp) != 0) {
    close(outp[0]);
    close(outp[1]);
    return r;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outp[1], 1);
    dup2(errp[1], 2);
    close(outp[0]);
    close(errp[0]);
    ApplyChildOptions(o);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(outp[1]);
  close(errp[1]);
  pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    int ready = poll(fds, 2, o.timeoutSeconds * 1000);
    if (ready <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    for (auto& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(f.fd, buf, sizeof buf);
      if (n <= 0) {
        close(f.fd);
        f.fd = -1;
        --open;
      } else {
        (&f == &fds[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + r.signal;
  return r;
}

// Starts a program in the background with its output in `logFile`; returns its pid (or -1).
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::filesystem::path& logFile,
                          const ProcessOptions& o = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    ApplyChildOptions(o);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

}  // namespace sstest
