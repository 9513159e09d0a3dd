/*
 * Accepts connections on one thread and serves each on a worker of its own, so a route that hangs
 * does not hold up the others. Tests set routes and read counts from their own thread while
 * workers look them up, all under one mutex. A hit is counted once the request is read and before
 * the answer goes out, so it does not mean that the client has the answer. The polling loops watch
 * a stop flag, which lets the destructor join every thread.
 */
#pragma once
// A small HTTP/1.1 server on loopback for the download tests. Each route answers with a
// status and body, or misbehaves on purpose: a body cut short, or no answer at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sstest {

struct Route {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  // A negative value sends the whole body. Otherwise it must not exceed the body's size, because
  // serve sends that many bytes from it.
  long truncateAt = -1;   // send only this many body bytes, then close (Content-Length stays full)
  bool hang = false;      // read the request, never answer
  bool noLength = false;  // no Content-Length: the body ends when the connection closes
  std::string headers;    // extra header lines, each ending in \r\n
};

inline Route Answer(int status, std::string body, std::string type = "text/plain; charset=utf-8") {
  Route r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(type);
  return r;
}
// For a body of 100 bytes and sendBytes 50, the client is promised 100 bytes and the connection
// closes after 50.
inline Route Truncated(std::string body, long sendBytes, std::string type = "text/xml") {
  Route r = Answer(200, std::move(body), std::move(type));
  r.truncateAt = sendBytes;
  return r;
}
// Lets a test check a size limit that the client cannot apply from the headers alone.
inline Route NoLength(std::string body) {
  Route r = Answer(200, std::move(body));
  r.noLength = true;
  return r;
}
inline Route Hang() {
  Route r;
  r.hang = true;
  return r;
}

class TestServer {
 public:
  TestServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below, so servers
    // running at once do not clash.
    a.sin_port = 0;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 16);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, since the loop uses the listening socket.
    thread_ = std::thread([this] { loop(); });
  }
  // The accept thread is joined first, so no worker can be added while the workers are being
  // joined.
  ~TestServer() {
    stop_ = true;
    thread_.join();
    for (auto& t : workers_) t.join();
    close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Set(const std::string& path, Route r) {
    std::lock_guard<std::mutex> l(m_);
    routes_[path] = std::move(r);
  }
  std::vector<std::string> bodies(const std::string& path) {
    std::lock_guard<std::mutex> l(m_);
    return bodies_[path];
  }
  // A path nobody asked for gives 0.
  int hits(const std::string& path) {
    std::lock_guard<std::mutex> l(m_);
    return hits_[path];
  }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short timeout lets the loop notice stop_ when no client connects.
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::lock_guard<std::mutex> l(m_);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }
  void serve(int c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<size_t>(n));
    }
    // A body announced by Content-Length (uploads) is read in full and kept.
    size_t headEnd = req.find("\r\n\r\n");
    std::string body;
    if (headEnd != std::string::npos) {
      std::string head = req.substr(0, headEnd);
      // Header names are case-insensitive. Only this copy is lowered; path and body come from the
      // original bytes.
      for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      size_t cl = head.find("content-length:");
      // 15 is the length of "content-length:", and strtoul skips the blank after it.
      size_t want = cl == std::string::npos ? 0 : std::strtoul(head.c_str() + cl + 15, nullptr, 10);
      // The reads above may already have brought in part of the body.
      body = req.substr(headEnd + 4);
      while (body.size() < want && !stop_) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        body.append(buf, static_cast<size_t>(n));
      }
    }
    std::string path;
    size_t sp = req.find(' ');
    // For "GET /a.txt HTTP/1.1" the spaces are at 3 and 10, which gives 6 characters: "/a.txt".
    if (sp != std::string::npos) path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
    Route r;
    bool found = false;
    {
      // The route is copied under the lock and answered outside it, so a slow answer does not
      // block Set or hits.
      std::lock_guard<std::mutex> l(m_);
      hits_[path]++;
      if (req.rfind("POST ", 0) == 0) bodies_[path].push_back(body);
      auto it = routes_.find(path);
      if (it != routes_.end()) {
        r = it->second;
        found = true;
      }
    }
    if (!found) r = Answer(404, "not found");
    if (r.hang) {
      while (!stop_) usleep(10000);
      close(c);
      return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType + "\r\n";
    if (!r.noLength) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += r.headers + "Connection: close\r\n\r\n";
    // The header above still gives the full size, and that mismatch is what makes the body
    // truncated.
    size_t n = r.truncateAt >= 0 ? static_cast<size_t>(r.truncateAt) : r.body.size();
    sendAll(c, head.data(), head.size());
    sendAll(c, r.body.data(), n);
    close(c);
  }
  void sendAll(int c, const char* d, size_t n) {
    while (n > 0 && !stop_) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung
      // up early into an error instead of a SIGPIPE that would end the test process.
      ssize_t w = send(c, d, n, MSG_NOSIGNAL);
      if (w <= 0) return;
      d += w;
      n -= static_cast<size_t>(w);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::vector<std::thread> workers_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::vector<std::string>> bodies_;
};

}  // namespace sstest
