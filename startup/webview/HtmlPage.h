#pragma once
// One HTML page laid out by litehtml on the UI's fonts and painted in software into an RGBA
// picture. Pages are outside input: nothing in them runs, their size and nesting are capped,
// and only pictures from the page's own folder or server are asked for.
//
// Right-to-left pages (dir="rtl" on <html> or <body>) are laid out left to right with every
// word shaped by the Arabic shaper, then painted mirrored: boxes, words and list markers
// change sides while each word keeps its own drawing.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace webview {

struct PageLimits {
  size_t maxBytes = 8u * 1024u * 1024u;  // bigger pages are refused
  int maxDepth = 128;                    // deeper nesting is refused (layout recurses)
  int maxImageSide = 4096;               // bigger pictures are clipped to this
  int maxImages = 64;                    // further pictures are not asked for
};

class HtmlPage {
 public:
  HtmlPage();
  ~HtmlPage();
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;

  // Parses the page; `baseUrl` is the page's own address (file:// or http(s)://). False,
  // with the reason in error() and one log line, when the page is refused.
  bool Load(const std::string& html, const std::string& baseUrl, const PageLimits& limits = {});
  bool loaded() const;
  const std::string& error() const { return error_; }
  const std::string& baseUrl() const { return baseUrl_; }
  const std::string& title() const { return title_; }
  bool rtl() const { return rtl_; }

  // Lays the page out at `width` CSS pixels in a view `viewHeight` high.
  void Layout(int width, int viewHeight);
  int width() const { return width_; }
  int height() const;  // whole page, CSS pixels

  // Paints the page part from `scrollY` (CSS pixels) into `target` (premultiplied RGBA,
  // target pixels = CSS pixels * scale), over a white page.
  void Paint(engine::Image& target, float scrollY, float scale);

  // The words of the last Paint with where they went (CSS pixels), when recording is on.
  struct PaintedWord {
    std::string text;  // logical order, as in the page
    int left = 0;      // painted left edge
    int bottom = 0;    // its line box's bottom
  };
  void RecordWords(bool on);
  const std::vector<PaintedWord>& paintedWords() const;

  // Top of the element with this id (or <a name>), in CSS pixels; none when absent.
  std::optional<int> AnchorTop(const std::string& id) const;

  // Where the first link to `href` (as written) is painted, CSS pixels: x, y, width, height.
  std::optional<engine::RectI> LinkBox(const std::string& href) const;

  // A press and release at a page point (CSS pixels, as painted): the address of the link
  // hit, as written in the page, or empty.
  std::string Click(int x, int y);

  // Pictures the page asked for and has not been given yet (absolute addresses).
  std::vector<std::string> TakeImageRequests();
  // A fetched picture (PNG bytes); empty or undecodable bytes leave a blank box. Returns
  // whether the layout changed (lay out again and repaint).
  bool SetImageData(const std::string& url, const std::string& bytes);

  // `ref` resolved against the page's address; empty when it cannot be (or is not http(s)
  // or file). The fragment is kept.
  std::string Resolve(const std::string& ref) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::string error_;
  std::string baseUrl_;
  std::string title_;
  bool rtl_ = false;
  int width_ = 0;
};

// Nesting depth of an HTML text as the tree builder would at most make it (void elements and
// elements whose end tag may be left out do not count); stops counting past `stopAt`.
int EstimateNestingDepth(const std::string& html, int stopAt);

// Address helpers.
// "file://" + the path with every byte outside [A-Za-z0-9/._~-] percent-encoded.
std::string FileUrl(const std::string& path);
// The path of a file:// address with percent-escapes decoded; empty when it is not one.
std::string FilePathOf(const std::string& url);
// Scheme and authority of an http(s) address ("https://host:port"), empty otherwise.
std::string OriginOf(const std::string& url);

}  // namespace webview
