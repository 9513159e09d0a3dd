#pragma once
// The app's web view: HTML pages drawn inside the app's own window (HtmlPage), with a close
// bar, scrolling by drag, wheel and keys with inertia, a spinner while loading and a
// slide-and-fade show and hide. Pages come from file:// addresses (the built-in assets or
// the data directory) or over http(s) through the engine's web requests with their caps.
//
// Nothing in a page runs. The one script the app sends, location.replace('#ID'), scrolls to
// the element with that id; any other script is ignored with a log line. A link to a part of
// the same page scrolls there; any other link is handed to onExternalLink (https only).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/net/WebRequest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "startup/webview/HtmlPage.h"

namespace webview {

enum class Edge { None, Top, Left, Bottom, Right };

// The turning dots shown while something loads.
class Spinner : public engine::ui::Graphic {
 public:
  float turnsPerSecond = 1.0f;
  void Update() override;
  void DrawUi(engine::ui::DrawContext& ctx) override;
  bool HitLocal(engine::Vec2) override { return false; }
  float angle() const { return angle_; }

 private:
  float angle_ = 0;
};

class PageSurface;

class PageView : public engine::Component {
 public:
  // Canvas units per CSS pixel: a 16 px page text is as large as the UI's 24-unit body text.
  static constexpr float kUnitsPerCssPx = 1.5f;
  // The least screen height of a 16 px page text line's font, in window pixels.
  static constexpr float kMinTextPixels = 14.0f;
  static constexpr float kToolbarHeight = 110.0f;
  // A server that has not answered by then counts as failed (status 0).
  static constexpr long kTimeoutMs = 10000;

  // The view on `object` (a UI object under a canvas), made on first use and reused.
  static PageView* AddTo(engine::SceneObject* object);

  // Frame in canvas units, x and y from the canvas's top-left corner.
  void SetFrame(float x, float y, float width, float height);
  // The close bar at the top (or bottom) of the frame.
  void SetShowToolbar(bool show, bool animated = false, bool onTop = true);
  void SetShowSpinnerWhileLoading(bool show) { spinnerWhileLoading_ = show; }
  // Starts loading; OnPageFinished reports the status code (0: no answer) and the address.
  void Load(const std::string& url);
  engine::Event<int, std::string> OnPageFinished;
  // Shows or hides the view, fading and/or sliding from an edge over `duration` seconds.
  bool Show(bool fade = false, Edge edge = Edge::None, float duration = 0.4f, std::function<void()> done = {});
  bool Hide(bool fade = false, Edge edge = Edge::None, float duration = 0.4f, std::function<void()> done = {});
  // Supports location.replace('#ID') (scroll to the element); nothing else runs.
  void EvaluateJavaScript(const std::string& script);
  void CleanCache();
  void Reload();
  // The file:// address of a built-in asset (properly escaped).
  static std::string GetStreamingAssetURL(const std::string& path);

  // Called for links that leave the page (absolute https addresses only).
  std::function<void(const std::string& url)> onExternalLink;
  // The close bar's button was pressed (the view has started hiding).
  engine::Event<> OnClosed;

  // Whether some page view is shown now: the keys are its own then (menus under it stand down).
  static bool AnyShown();

  // State, for the app and tests.
  bool visible() const { return shown_; }
  bool loading() const { return loading_; }
  bool spinning() const;
  const std::string& url() const { return url_; }
  HtmlPage& page() { return *page_; }
  float scrollY() const;  // CSS pixels from the page's top
  void ScrollTo(float cssY);
  bool ScrollToAnchor(const std::string& id);
  engine::ui::Button* closeButton() const { return closeButton_.get(); }
  engine::ui::Text* closeLabel() const { return closeLabel_.get(); }
  engine::SceneObject* root() const { return root_.get(); }
  float viewWidthCss() const;
  float unitsPerCssPx() const { return units_; }
  float viewHeightCss() const;
  // A click at a page point (CSS pixels from the view's top-left): follows the link hit.
  void ClickAt(float cssX, float cssY);
  // Mouse-wheel notches (down negative) and flicks by a distance in CSS pixels, with inertia.
  void Wheel(float notches);
  void Flick(float cssDistance);
  static constexpr float kWheelStepCss = 48.0f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void build();
  void finish(int status, std::string text);
  void applyPage();
  void layoutPage();
  void followLink(const std::string& href);
  void fetchImages();
  void placeToolbar();
  void close();

  std::unique_ptr<HtmlPage> page_;
  engine::Ref<engine::SceneObject> root_;
  engine::Ref<engine::ui::CanvasGroup> group_;
  engine::Ref<engine::ui::RectTransform> frame_;
  engine::Ref<engine::SceneObject> toolbar_;
  engine::Ref<engine::ui::Button> closeButton_;
  engine::Ref<engine::ui::Text> closeLabel_;
  engine::Ref<engine::ui::ScrollRect> scroll_;
  engine::Ref<engine::ui::RectTransform> viewport_;
  engine::Ref<engine::ui::RectTransform> content_;
  engine::Ref<PageSurface> surface_;
  engine::Ref<Spinner> spinner_;
  std::shared_ptr<engine::WebRequest> request_;
  struct ImageFetch {
    std::string url;
    std::shared_ptr<engine::WebRequest> request;
  };
  std::vector<ImageFetch> imageFetches_;
  std::string url_;
  std::string cachedUrl_, cachedText_;
  float frameX_ = 0, frameY_ = 0, frameW_ = 1920, frameH_ = 1080;
  bool toolbarShown_ = true, toolbarOnTop_ = true;
  bool spinnerWhileLoading_ = true;
  bool loading_ = false;
  bool shown_ = false;
  int laidWidth_ = 0;
  float units_ = kUnitsPerCssPx;
  // Show/hide animation.
  bool animating_ = false, animShowing_ = false, animFade_ = false;
  Edge animEdge_ = Edge::None;
  float animTime_ = 0, animDuration_ = 0;
  std::function<void()> animDone_;
};

}  // namespace webview
