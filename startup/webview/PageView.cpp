/*
 * Shows one HTML page in a UI panel: fetches it, lays it out, paints it through a scrollable
 * surface and slides or fades the panel in and out. Load takes the text from memory, a file or a
 * web request, and finish then parses it, lays it out, scrolls and asks for its pictures; Update
 * polls the web requests and runs the animation. The scroll position is kept in content_'s
 * anchored position in UI units, while HtmlPage works in CSS pixels, with units_ converting
 * between them. Awake must have run before a page is loaded, since it creates page_.
 */
#include "startup/webview/PageView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSprites.h"

namespace webview {
namespace {

namespace B = engine::ui::Build;
using engine::Vec2;

constexpr engine::Color kBarColour{0.16f, 0.33f, 0.62f, 1};
constexpr engine::Color kCloseColour{0.98f, 0.76f, 0.22f, 1};
constexpr engine::Color kCloseText{0.12f, 0.12f, 0.18f, 1};
constexpr float kKeyStepCss = 60.0f;

// Cubic ease-out: fast at first and slow at the end, so t = 0.5 already gives 0.875.
float Ease(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

// The one script the app sends: location.replace('#ID'), with optional spaces and ';'.
bool AnchorOfScript(const std::string& script, std::string& id) {
  // Spaces are dropped everywhere, even inside the quotes, so '#a b' is read as the id "ab".
  std::string s;
  for (char c : script)
    if (!std::isspace(static_cast<unsigned char>(c))) s += c;
  const std::string head = "location.replace(";
  if (s.rfind(head, 0) != 0) return false;
  size_t p = head.size();
  // The length test comes first so that s[p + 1] exists and something follows the '#'.
  if (p + 2 >= s.size() || (s[p] != '\'' && s[p] != '"') || s[p + 1] != '#') return false;
  char quote = s[p];
  size_t end = s.find(quote, p + 2);
  if (end == std::string::npos) return false;
  std::string rest = s.substr(end + 1);
  // Only the closing bracket may follow the quoted id; a script with further statements is refused
  // as a whole.
  if (rest != ")" && rest != ");") return false;
  id = s.substr(p + 2, end - p - 2);
  if (id.empty() || id.size() > 200) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

// Without a '#', find gives npos and substr returns the whole address.
std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// The view last shown, returned by reference so callers can assign it. Hide and OnDestroy clear it
// when it is their own view, so it does not outlive that view.
PageView*& Front() {
  static PageView* front = nullptr;
  return front;
}

}  // namespace

// Draws the visible part of the page, re-painted only when the scroll, the size or the page
// changes; takes the clicks on links.
class PageSurface : public engine::ui::Graphic,
                    public engine::ui::IPointerClickHandler,
                    public engine::ui::IScrollHandler {
 public:
  PageView* view = nullptr;
  // Raised by layoutPage to force a repaint. It starts at 1 while painted_ starts at 0.
  uint64_t pageVersion = 1;

  void DrawUi(engine::ui::DrawContext& ctx) override {
    if (!view || !view->page().loaded()) return;
    engine::Rect r = rectTransform().rect();
    // The clamp also bounds the picture's size: a rect 1000 units wide gets at most 4000 pixels
    // across.
    float px = std::clamp(ctx.pixelScale(), 0.1f, 4.0f);
    int w = std::max(1, static_cast<int>(std::lround(r.width * px)));
    int h = std::max(1, static_cast<int>(std::lround(r.height * px)));
    // Target pixels per CSS pixel: at 1.5 pixels per UI unit and 2 units per CSS pixel, the page
    // is painted at scale 3.
    float scale = px * view->unitsPerCssPx();
    float scrollY = view->scrollY();
    if (!texture_ || w != w_ || h != h_ || scale != scale_ || scrollY != scrollY_ || pageVersion != painted_) {
      engine::Image img;
      img.width = w;
      img.height = h;
      img.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
      view->page().Paint(img, scrollY, scale);
      // The texture is made anew only when its size changes; scrolling at a fixed size replaces
      // the pixels of the existing one.
      if (!texture_ || w != w_ || h != h_) {
        texture_ = engine::Texture::FromPremultiplied(std::move(img), "page-view");
      } else {
        texture_->SetPixels(std::move(img));
      }
      w_ = w;
      h_ = h;
      scale_ = scale;
      scrollY_ = scrollY;
      painted_ = pageVersion;
    }
    engine::ui::DrawLocalQuad(ctx, texture_.get(), {0, 0, w_, h_}, r, drawColor(ctx));
  }

  // The wheel turned down moves on down the page, as a browser does.
  void OnScroll(engine::ui::PointerEventData& e) override {
    if (view) view->Wheel(e.scrollDelta.y);
  }

  // A release that ends a drag was a scroll, so it must not open the link under the pointer.
  void OnPointerClick(engine::ui::PointerEventData& e) override {
    if (!view || e.dragging) return;
    engine::Vec2 local;
    if (!rectTransform().ScreenPointToLocal(e.position, local, e.pressEventCamera)) return;
    engine::Rect r = rectTransform().rect();
    float cssX = (local.x - r.x) / view->unitsPerCssPx();
    // Local y grows upwards and page y downwards, so the distance is taken from the top edge: 120
    // units below it at 2 units per CSS pixel gives 60. The scroll is not included yet; ClickAt
    // adds it.
    float cssY = (r.yMax() - local.y) / view->unitsPerCssPx();
    view->ClickAt(cssX, cssY);
  }

 private:
  engine::TexturePtr texture_;
  int w_ = 0, h_ = 0;
  // -1 can never equal a real scroll position, which is at least 0.
  float scale_ = 0, scrollY_ = -1;
  uint64_t painted_ = 0;
};

void Spinner::Update() {
  angle_ = std::fmod(angle_ + engine::Time::unscaledDeltaTime() * turnsPerSecond * 360.0f, 360.0f);
}

void Spinner::DrawUi(engine::ui::DrawContext& ctx) {
  // Built on the first draw and shared by all spinners.
  static engine::TexturePtr dot = [] {
    engine::Image img;
    img.width = img.height = 32;
    img.rgba.assign(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16);
        // The edge is softened over one pixel: full at 14.5 pixels from the centre, about half at
        // 15, zero from 15.5.
        auto a = static_cast<uint8_t>(std::clamp((15.5f - d) * 255.0f, 0.0f, 255.0f));
        uint8_t* p = img.at(x, y);
        // Equal values in all four channels are premultiplied white, so the draw colour alone sets
        // the tint.
        p[0] = p[1] = p[2] = p[3] = a;
      }
    return engine::Texture::FromPremultiplied(std::move(img), "spinner-dot");
  }();
  engine::Rect r = rectTransform().rect();
  Vec2 c = r.center();
  float radius = std::min(r.width, r.height) * 0.38f;
  float dotSize = std::min(r.width, r.height) * 0.16f;
  constexpr int kDots = 8;
  for (int i = 0; i < kDots; ++i) {
    // The leading dot is the strongest; the others trail off behind it.
    float a = (angle_ - i * 360.0f / kDots) * 3.14159265f / 180.0f;
    engine::Color col = drawColor(ctx);
    // Opacity falls from 1 for the leading dot to about 0.26 for the eighth (1 - 7/8 * 0.85).
    col.a *= 1.0f - i / static_cast<float>(kDots) * 0.85f;
    col.r *= col.a / std::max(0.001f, drawColor(ctx).a);
    // Sine for x and cosine for y put angle 0 at the top and turn clockwise as the angle grows.
    Vec2 p{c.x + std::sin(a) * radius, c.y + std::cos(a) * radius};
    engine::ui::DrawLocalQuad(ctx, dot.get(), {0, 0, 32, 32}, {p.x - dotSize / 2, p.y - dotSize / 2, dotSize, dotSize},
                              col);
  }
}

// Returns the view already on the object if there is one, so repeated calls do not stack views;
// null gives null.
PageView* PageView::AddTo(engine::SceneObject* object) {
  if (!object) return nullptr;
  if (auto* v = object->GetComponent<PageView>()) return v;
  return object->AddComponent<PageView>();
}

void PageView::Awake() {
  engine::InstallWebRequestPolling();  // pages load in any scene, not only where start-up runs
  page_ = std::make_unique<HtmlPage>();
  build();
}

// Builds the view's objects once, back to front: paper, viewport with the page, toolbar, spinner.
// The root stays inactive until Show.
void PageView::build() {
  auto& e = engine::Engine::Get();
  engine::SceneObject* root = e.CreateObject("WebView", &object());
  engine::ui::RectTransform& rr = engine::ui::RectOf(*root);
  // Anchor and pivot are both the top left corner, so SetFrame can place the panel by that corner
  // with only y negated.
  rr.anchorMin = {0, 1};
  rr.anchorMax = {0, 1};
  rr.pivot = {0, 1};
  root_ = engine::Ref<engine::SceneObject>(root);
  frame_ = engine::Ref<engine::ui::RectTransform>(&rr);
  group_ = engine::Ref<engine::ui::CanvasGroup>(root->AddComponent<engine::ui::CanvasGroup>());
  // The page's white, under everything, so a page still painting never shows what is behind.
  auto* bg = B::Stretched(root, "Paper")->AddComponent<engine::ui::Image>();
  bg->color = engine::Color::white();

  engine::SceneObject* vp = B::Stretched(root, "Viewport");
  vp->AddComponent<engine::ui::Mask>();
  viewport_ = engine::Ref<engine::ui::RectTransform>(&engine::ui::RectOf(*vp));
  auto* surfaceObj = B::Stretched(vp, "Page");
  auto* surface = surfaceObj->AddComponent<PageSurface>();
  surface->view = this;
  surface_ = engine::Ref<PageSurface>(surface);
  // Content draws nothing. It gives the scroll view something as tall as the page to move, while
  // the page surface stays still at viewport size and paints whatever part the content's position
  // selects.
  engine::SceneObject* content = e.CreateObject("Content", vp);
  engine::ui::RectTransform& cr = engine::ui::RectOf(*content);
  cr.anchorMin = {0, 1};
  cr.anchorMax = {1, 1};
  cr.pivot = {0.5f, 1};
  cr.sizeDelta = {0, 0};
  cr.anchoredPosition = {0, 0};
  content_ = engine::Ref<engine::ui::RectTransform>(&cr);
  auto* scroll = vp->AddComponent<engine::ui::ScrollRect>();
  scroll->content = content_;
  scroll->viewport = viewport_;
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->scrollSensitivity = 60.0f;
  scroll_ = engine::Ref<engine::ui::ScrollRect>(scroll);

  // The close bar in place of a browser's toolbar: one big button a child can find.
  engine::SceneObject* bar = e.CreateObject("Toolbar", root);
  auto* barImg = bar->AddComponent<engine::ui::Image>();
  barImg->color = kBarColour;
  toolbar_ = engine::Ref<engine::SceneObject>(bar);
  auto* close = B::Button(bar, "Close", "", {0, 0}, {300, 80}, kCloseColour, kCloseText);
  engine::ui::RectTransform& closeRect = engine::ui::RectOf(close->object());
  closeRect.anchorMin = closeRect.anchorMax = {1, 0.5f};
  closeRect.pivot = {1, 0.5f};
  closeRect.anchoredPosition = {-24, 0};
  closeButton_ = engine::Ref<engine::ui::Button>(close);
  if (auto* label = close->transform().Find("Label")) {
    closeLabel_ = engine::Ref<engine::ui::Text>(label->object().GetComponent<engine::ui::Text>());
    if (closeLabel_) closeLabel_->fontSize = 40;
  }
  // The handler holds a Ref instead of the bare pointer, so a click arriving after the view is
  // gone does nothing.
  engine::Ref<PageView> self(this);
  close->onClick.Add([self] {
    if (self) self->close();
  });

  auto* spin = B::Node(root, "Spinner", {0, 0}, {140, 140})->AddComponent<Spinner>();
  spin->color = kBarColour;
  spinner_ = engine::Ref<Spinner>(spin);
  spin->object().SetActive(false);

  root->SetActive(false);
  // Applies the stored frame, including one set before these objects existed.
  SetFrame(frameX_, frameY_, frameW_, frameH_);
}

// Works before build too, when the values are only stored. Sizes are held to at least 1 so that
// layout gets a usable width.
void PageView::SetFrame(float x, float y, float width, float height) {
  frameX_ = x;
  frameY_ = y;
  frameW_ = std::max(1.0f, width);
  frameH_ = std::max(1.0f, height);
  if (frame_) {
    frame_->anchoredPosition = {frameX_, -frameY_};
    frame_->sizeDelta = {frameW_, frameH_};
  }
  placeToolbar();
  layoutPage();
}

void PageView::SetShowToolbar(bool show, bool animated, bool onTop) {
  (void)animated;  // the bar appears with the view itself
  toolbarShown_ = show;
  toolbarOnTop_ = onTop;
  placeToolbar();
  layoutPage();
}

// The close button sits where the page's lines start: on the left for right-to-left pages.
void PageView::applyPage() {
  if (!closeButton_) return;
  engine::ui::RectTransform& r = engine::ui::RectOf(closeButton_->object());
  const bool rtl = page_->rtl();
  // Anchor, pivot and offset must change sides together: 24 units in from the left edge for
  // right-to-left pages, 24 in from the right otherwise.
  r.anchorMin = r.anchorMax = {rtl ? 0.0f : 1.0f, 0.5f};
  r.pivot = {rtl ? 0.0f : 1.0f, 0.5f};
  r.anchoredPosition = {rtl ? 24.0f : -24.0f, 0};
}

void PageView::placeToolbar() {
  if (!toolbar_ || !viewport_) return;
  toolbar_->SetActive(toolbarShown_);
  engine::ui::RectTransform& tr = engine::ui::RectOf(*toolbar_);
  tr.anchorMin = {0, toolbarOnTop_ ? 1.0f : 0.0f};
  tr.anchorMax = {1, toolbarOnTop_ ? 1.0f : 0.0f};
  tr.pivot = {0.5f, toolbarOnTop_ ? 1.0f : 0.0f};
  tr.sizeDelta = {0, kToolbarHeight};
  tr.anchoredPosition = {0, 0};
  // The viewport gives up the bar's height on the bar's side only, and nothing while the bar is
  // hidden. viewHeightCss subtracts the same height, so the two must stay in step.
  float bar = toolbarShown_ ? kToolbarHeight : 0;
  viewport_->setOffsetMin({0, toolbarOnTop_ ? 0 : bar});
  viewport_->setOffsetMax({0, toolbarOnTop_ ? -bar : 0});
}

float PageView::viewWidthCss() const { return frameW_ / units_; }
float PageView::viewHeightCss() const { return (frameH_ - (toolbarShown_ ? kToolbarHeight : 0)) / units_; }

// Lays the page out for the current frame and units; does nothing until a page is loaded. Call it
// after changing the frame, units_, the toolbar or a picture's size, or the scroll range and the
// painted page go stale.
void PageView::layoutPage() {
  if (!page_ || !page_->loaded()) return;
  int w = std::max(1, static_cast<int>(std::floor(viewWidthCss())));
  page_->Layout(w, static_cast<int>(viewHeightCss()));
  laidWidth_ = w;
  // The content is stretched across the viewport, so only its height is set, converted to UI
  // units: 1500 CSS pixels at 2 units each make 3000.
  if (content_) content_->sizeDelta = {0, std::max(0, page_->height()) * units_};
  if (surface_) ++surface_->pageVersion;
}

// Starts a load, dropping requests still under way so that a late answer cannot be taken for the
// new address. Cached, local and unsupported addresses finish inside this call, so OnPageFinished
// is raised before it returns; web pages finish later from Update.
void PageView::Load(const std::string& url) {
  if (request_) request_->Release();
  request_.reset();
  for (auto& f : imageFetches_)
    if (f.request) f.request->Release();
  imageFetches_.clear();
  url_ = url;
  loading_ = true;
  if (spinner_) spinner_->object().SetActive(spinnerWhileLoading_);
  // The same page with another fragment comes from memory, and finish then scrolls to that
  // fragment.
  if (!cachedUrl_.empty() && WithoutFragment(cachedUrl_) == WithoutFragment(url)) {
    // The text is passed by value because finish moves its copy back into cachedText_.
    finish(200, cachedText_);
    return;
  }
  std::string path = FilePathOf(url);
  if (!path.empty()) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    std::string text;
    if (ec || !engine::Paths::ReadFile(path, text)) {
      finish(404, {});
    } else if (size > PageLimits{}.maxBytes) {
      finish(413, {});
    } else {
      finish(200, std::move(text));
    }
    return;
  }
  if (OriginOf(url).empty()) {
    engine::Log::Info("page view: not an address it loads: " + url.substr(0, 200));
    finish(400, {});
    return;
  }
  engine::WebRequestOptions o;
  o.connectTimeoutMs = kTimeoutMs;
  o.totalTimeoutMs = kTimeoutMs;
  o.maxBytes = PageLimits{}.maxBytes;
  request_ = engine::WebRequest::GetText(url, o);
}

// Every load ends here, and OnPageFinished is raised for failures too. The cache is replaced only
// after the page has parsed, so a refused page is not kept.
void PageView::finish(int status, std::string text) {
  loading_ = false;
  if (spinner_) spinner_->object().SetActive(false);
  if (status >= 200 && status < 300) {
    if (!page_->Load(text, url_)) {
      // The status depends on how HtmlPage words its error: a text starting with "larger" means
      // 413, any other refusal 422. Changing that wording changes the status reported.
      status = page_->error().rfind("larger", 0) == 0 ? 413 : 422;
    } else {
      applyPage();
      cachedUrl_ = url_;
      cachedText_ = std::move(text);
      // Layout comes before scrolling because ScrollTo clamps to the laid-out height. Pictures
      // come before the fragment because local ones are set at once and can move the anchor.
      layoutPage();
      ScrollTo(0);
      fetchImages();
      std::string frag = url_.find('#') != std::string::npos ? url_.substr(url_.find('#') + 1) : "";
      if (!frag.empty()) ScrollToAnchor(frag);
    }
  }
  OnPageFinished.Raise(status, url_);
}

void PageView::fetchImages() {
  for (const std::string& u : page_->TakeImageRequests()) {
    std::string path = FilePathOf(u);
    if (!path.empty()) {
      std::string bytes;
      std::error_code ec;
      // On an error file_size returns the largest possible value, so the size test fails as well.
      // The bytes then stay empty and the picture becomes a blank box.
      if (std::filesystem::file_size(path, ec) <= PageLimits{}.maxBytes && !ec) engine::Paths::ReadFile(path, bytes);
      if (page_->SetImageData(u, bytes)) layoutPage();
      continue;
    }
    engine::WebRequestOptions o;
    o.connectTimeoutMs = kTimeoutMs;
    o.totalTimeoutMs = kTimeoutMs;
    o.maxBytes = PageLimits{}.maxBytes;
    // Web pictures are collected by Update as they arrive, each with its address so the page can
    // match it.
    imageFetches_.push_back({u, engine::WebRequest::GetText(u, o)});
  }
}

void PageView::Update() {
  if (request_ && request_->isDone()) {
    // Taken out of request_ before finish runs, because a handler of OnPageFinished may call Load,
    // which releases and replaces request_.
    auto req = std::move(request_);
    int status = static_cast<int>(req->responseCode());
    // A transfer that broke after a 2xx header would pass for success, so it is reported as 0.
    if (req->hasError() && status >= 200 && status < 300) status = 0;
    finish(req->hasError() ? status : (status ? status : 200), req->hasError() ? std::string{} : req->text());
    req->Release();
  }
  for (size_t i = 0; i < imageFetches_.size();) {
    if (imageFetches_[i].request->isDone()) {
      auto f = std::move(imageFetches_[i]);
      // Erasing moves the next fetch into slot i, so i is not advanced here.
      imageFetches_.erase(imageFetches_.begin() + static_cast<long>(i));
      if (page_->SetImageData(f.url, f.request->hasError() ? std::string{} : f.request->data())) layoutPage();
      f.request->Release();
    } else {
      ++i;
    }
  }
  // Small windows get larger page text, so a 16 px page line stays readable on screen.
  if (auto* canvas = object().GetComponentInParent<engine::ui::Canvas>()) {
    float px = canvas->scaleFactor();
    // A 16 px line covers 16 * units * px screen pixels, so this is the smallest unit size that
    // reaches kMinTextPixels. If that were 24, a canvas scale of 0.5 would need 24 / 16 / 0.5 = 3
    // units per CSS pixel.
    float units = px > 0 ? std::max(kUnitsPerCssPx, kMinTextPixels / 16.0f / px) : kUnitsPerCssPx;
    if (std::fabs(units - units_) > 0.01f) {
      // Read in CSS pixels before units_ changes, since the content's position is stored in the
      // old units. The reading place is then restored approximately, as lines may wrap
      // differently.
      float keep = scrollY();
      units_ = units;
      layoutPage();
      ScrollTo(keep);
    }
  }
  if (frame_ && laidWidth_ != static_cast<int>(std::floor(viewWidthCss()))) layoutPage();

  if (animating_) {
    animTime_ += engine::Time::unscaledDeltaTime();
    // A duration of 0 jumps straight to the end on the first step.
    float t = animDuration_ > 0 ? std::clamp(animTime_ / animDuration_, 0.0f, 1.0f) : 1.0f;
    float k = animShowing_ ? Ease(t) : 1 - Ease(t);  // 1 = fully shown
    if (group_) group_->alpha = animFade_ ? k : 1;
    // The frame is moved away by the part not yet shown: for the bottom edge, a height of 800 and
    // k = 0.25 it sits 600 units lower.
    Vec2 off{0, 0};
    switch (animEdge_) {
      case Edge::Bottom: off = {0, -(1 - k) * frameH_}; break;
      case Edge::Top: off = {0, (1 - k) * frameH_}; break;
      case Edge::Left: off = {-(1 - k) * frameW_, 0}; break;
      case Edge::Right: off = {(1 - k) * frameW_, 0}; break;
      case Edge::None: break;
    }
    if (frame_) frame_->anchoredPosition = Vec2{frameX_, -frameY_} + off;
    if (t >= 1) {
      // The state is settled before the callback runs, and exchange empties animDone_ first, so
      // the callback may itself call Show or Hide with a new one.
      animating_ = false;
      if (!animShowing_ && root_) root_->SetActive(false);
      if (group_) group_->interactable = group_->blocksRaycasts = animShowing_;
      if (animDone_) std::exchange(animDone_, {})();
    }
  }

  // Keys scroll like a flick: the velocity carries the view about one step and settles.
  if (shown_ && !animating_ && scroll_) {
    float step = 0;
    // Nine tenths of the view, so a few lines stay visible from one page step to the next.
    float page = viewHeightCss() * 0.9f;
    if (engine::Input::GetKeyDown("Down")) step = kKeyStepCss;
    if (engine::Input::GetKeyDown("Up")) step = -kKeyStepCss;
    if (engine::Input::GetKeyDown("PageDown") || engine::Input::GetKeyDown("Space")) step = page;
    if (engine::Input::GetKeyDown("PageUp")) step = -page;
    if (engine::Input::GetKeyDown("Escape")) {
      close();
      return;
    }
    if (engine::Input::GetKeyDown("Home")) ScrollTo(0);
    // The page height lies past the last scroll position; ScrollTo clamps it to the end.
    if (engine::Input::GetKeyDown("End")) ScrollTo(static_cast<float>(page_->height()));
    Flick(step);
  }
}

// Used by both the close button and Escape. OnClosed is raised as the slide starts, not when it is
// over.
void PageView::close() {
  Hide(true, Edge::Bottom, 0.4f);
  OnClosed.Raise();
}

bool PageView::AnyShown() { return Front() && Front()->shown_; }

void PageView::Flick(float cssDistance) {
  if (!scroll_ || cssDistance == 0) return;
  // The velocity that, slowing at the scroll view's rate, carries the page that far.
  float decay = -std::log(std::clamp(scroll_->decelerationRate, 0.01f, 0.99f));
  // Speed decaying as v * r^t covers v / -ln(r) in all, so the distance is multiplied by -ln(r).
  // With r = 0.135 that factor is about 2: 60 CSS pixels at 2 units each need 240 units per
  // second. The clamp on r keeps the logarithm finite and above zero.
  float v = cssDistance * units_ * decay;
  float now = scroll_->velocity().y;
  // Quick turns of the wheel add up; a turn the other way stops and reverses.
  scroll_->setVelocity({0, (now != 0 && (now > 0) == (v > 0)) ? now + v : v});
}

// A positive notch means the wheel turned up, while a positive flick moves down the page, hence
// the sign change.
void PageView::Wheel(float notches) { Flick(-notches * kWheelStepCss); }

// Starts the entrance and returns at once; `done` runs when it ends. An animation still under way
// is replaced and its callback is dropped. False means the view has not been built.
bool PageView::Show(bool fade, Edge edge, float duration, std::function<void()> done) {
  if (!root_) return false;
  shown_ = true;
  Front() = this;
  root_->SetActive(true);
  animating_ = true;
  animShowing_ = true;
  animFade_ = fade;
  animEdge_ = edge;
  animTime_ = 0;
  animDuration_ = std::max(0.0f, duration);
  animDone_ = std::move(done);
  if (group_) group_->alpha = fade ? 0 : 1;
  // Takes one step now, so the panel is moved to its starting edge before it can be drawn at its
  // resting place.
  Update();
  return true;
}

bool PageView::Hide(bool fade, Edge edge, float duration, std::function<void()> done) {
  if (!root_) return false;
  // Already hidden: there is nothing to animate, so the callback runs immediately.
  if (!shown_ && !root_->activeSelf()) {
    if (done) done();
    return true;
  }
  shown_ = false;
  if (Front() == this) Front() = nullptr;
  animating_ = true;
  animShowing_ = false;
  animFade_ = fade;
  animEdge_ = edge;
  animTime_ = 0;
  animDuration_ = std::max(0.0f, duration);
  animDone_ = std::move(done);
  // Input is cut as soon as hiding starts; Update turns it back on once a later Show has ended.
  if (group_) group_->interactable = group_->blocksRaycasts = false;
  return true;
}

// No script is executed: the text is matched against the one known form, and its id becomes a
// scroll.
void PageView::EvaluateJavaScript(const std::string& script) {
  std::string id;
  if (!AnchorOfScript(script, id)) {
    engine::Log::Info("page view: script not run (pages run no code)");
    return;
  }
  ScrollToAnchor(id);
}

void PageView::CleanCache() {
  cachedUrl_.clear();
  cachedText_.clear();
}

void PageView::Reload() {
  if (url_.empty()) return;
  // Without this, Load would find the address in memory and show the same text again.
  CleanCache();
  float keep = scrollY();
  std::string u = url_;
  Load(u);
  // Only a page that finished inside Load gets its old position back; one from the web is still
  // loading here and starts at the top.
  if (page_->loaded() && !loading_) ScrollTo(keep);
}

std::string PageView::GetStreamingAssetURL(const std::string& path) {
  return FileUrl(std::filesystem::absolute(engine::Paths::AssetsDir() / path).lexically_normal().string());
}

bool PageView::spinning() const { return spinner_ && spinner_->object().activeSelf(); }

// A pull beyond the top makes the position negative; it reads as 0, so painting and clicks stay
// within the page.
float PageView::scrollY() const { return content_ ? std::max(0.0f, content_->anchoredPosition.y) / units_ : 0; }

void PageView::ScrollTo(float cssY) {
  if (!content_) return;
  // The last position still fills the view: a 1000 pixel page in a 600 pixel view stops at 400,
  // even for an anchor at 900. A page shorter than the view stays at 0.
  float maxY = std::max(0.0f, static_cast<float>(page_->height()) - viewHeightCss());
  content_->anchoredPosition = {0, std::clamp(cssY, 0.0f, maxY) * units_};
  // Ends a flick in progress, which would otherwise carry the view away from the new position.
  if (scroll_) scroll_->StopMovement();
}

bool PageView::ScrollToAnchor(const std::string& id) {
  auto top = page_->AnchorTop(id);
  if (!top) {
    engine::Log::Info("page view: no element with id " + id.substr(0, 100));
    return false;
  }
  ScrollTo(static_cast<float>(*top));
  return true;
}

void PageView::ClickAt(float cssX, float cssY) {
  std::string href = page_->Click(static_cast<int>(cssX), static_cast<int>(cssY + scrollY()));
  if (!href.empty()) followLink(href);
}

// Decides by the resolved address: a fragment of this page scrolls, any other https link goes to
// onExternalLink, and the rest are logged and dropped. No link loads a new page into this view.
void PageView::followLink(const std::string& href) {
  std::string abs = page_->Resolve(href);
  if (abs.empty()) {
    engine::Log::Info("page view: link not followed: " + href.substr(0, 200));
    return;
  }
  size_t hash = abs.find('#');
  // A plain "#top" resolves to this page's address plus the fragment, so both sides are compared
  // without fragments.
  if (hash != std::string::npos && WithoutFragment(abs) == WithoutFragment(url_)) {
    ScrollToAnchor(abs.substr(hash + 1));
    return;
  }
  if (abs.rfind("https://", 0) != 0) {
    engine::Log::Info("page view: only https links leave the app: " + abs.substr(0, 200));
    return;
  }
  if (onExternalLink) {
    onExternalLink(abs);
  } else {
    engine::Log::Info("page view: links that leave the app are closed here");
  }
}

void PageView::OnDestroy() {
  // AnyShown reads through this pointer, so it must not be left on a destroyed view.
  if (Front() == this) Front() = nullptr;
  if (request_) request_->Release();
  for (auto& f : imageFetches_)
    if (f.request) f.request->Release();
}

}  // namespace webview
