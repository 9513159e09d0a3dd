#pragma once
// The one drawing interface. Two back-ends draw the same picture (within a small tolerance):
//   - "sdl":      SDL2's accelerated renderer on a window (everything through SDL_RenderGeometry);
//   - "software": our rasteriser into an RGBA buffer (headless; can also present to a window).
//
// Coordinates are pixels of the current target, origin top-left, y down; pixel (i, j)
// covers [i, i+1) x [j, j+1) and its centre is (i + 0.5, j + 0.5). A primitive covers the
// pixels whose centres lie inside it (no edge anti-aliasing, same rule as the GPU).
// Colours passed in are straight alpha (engine::Color, 0..1); textures are premultiplied.
// Blending is premultiplied "over" (or additive). Texture sampling is bilinear with
// clamp-to-edge unless the texture asks for point filtering.
//
// A frame: BeginFrame() → draws → EndFrame() (presents when there is a window). The
// finished frame stays readable (ReadFrame) until the next BeginFrame.
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// 2D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // (this * o) applies o first, then this.
  constexpr Affine2D operator*(const Affine2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Affine2D inverse() const;
  // The axis-aligned box around r's four corners once mapped.
  struct Box {
    Vec2 min, max;
  };
  Box Bounds(const Rect& r) const;
  static constexpr Affine2D Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static constexpr Affine2D Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Clockwise on screen (y down) for positive degrees.
  static Affine2D Rotate(float degrees);
};

struct Vertex {
  Vec2 position;                 // target pixels
  Color color = Color::white();  // straight alpha; multiplies the texel
  Vec2 uv;                       // 0..1 over the whole texture, (0, 0) top-left
};

// Alpha: premultiplied over. Additive: sum. Mask: multiplies what is already drawn by the
// source's alpha (a soft mask: draw the content into a target, then the mask over it).
enum class BlendMode { Alpha, Additive, Mask };

// What one textured quad needs. Corners are target pixels for the source rect's
// top-left, top-right, bottom-right and bottom-left; they may form any parallelogram
// (the fast path) or a general quad (drawn as two triangles).
struct QuadDraw {
  const Texture* texture = nullptr;  // null: solid tint
  RectI source;                      // texture pixels; empty = whole texture
  Vec2 corners[4];
  Color tint = Color::white();
  BlendMode blend = BlendMode::Alpha;
  // An extra clip for this draw only (pixels), intersected with the clip stack.
  bool hasClip = false;
  RectI clip;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual const char* name() const = 0;

  // Frame size (window drawable size, or the headless frame size).
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Headless back-end: new frame size. Window back-ends follow their window.
  virtual void Resize(int w, int h) = 0;

  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;

  // Draws go into `target` (a Texture::CreateTarget texture) until the next call; null is
  // the frame. Leaving a target makes its CPU pixels valid (texture->image()).
  void SetRenderTarget(const TexturePtr& target);
  const TexturePtr& renderTarget() const { return target_; }
  int targetWidth() const { return target_ ? target_->width() : width(); }
  int targetHeight() const { return target_ ? target_->height() : height(); }

  // Clips: the stack intersects; the bottom is the whole target. Reset by BeginFrame and
  // by SetRenderTarget.
  void PushClip(RectI r);
  void PopClip();
  RectI clip() const;

  // Greyscale look: textures draw with their grey twin and colours turn to their luma.
  void SetGreyscale(bool on) { greyscale_ = on; }
  bool greyscale() const { return greyscale_; }

  // Fills the current clip rectangle (no blending).
  void Clear(Color c);

  void DrawQuad(const QuadDraw& q);
  // The source rect's own pixel space (0..w, 0..h, y down) mapped by `xf` to the target.
  void DrawSprite(const Texture* tex, RectI source, const Affine2D& xf, Color tint = Color::white(),
                  BlendMode blend = BlendMode::Alpha);
  void FillRect(float x, float y, float w, float h, Color c);
  // Triangle list; `indices` may be null (then every three vertices make a triangle).
  void DrawTriangles(const Texture* tex, const Vertex* vertices, int vertexCount, const int* indices = nullptr,
                     int indexCount = 0, BlendMode blend = BlendMode::Alpha);

  // Pixels of the current target (straight alpha = premultiplied for opaque frames).
  Image ReadPixels(RectI r);
  // The finished frame, resampled to w x h (the video recorder's input). Premultiplied.
  Image ReadFrame(int w, int h);
  Image ReadFrame() { return ReadFrame(width(), height()); }

  // Counters for the last frame (tests, benches, overlays).
  struct Stats {
    int draws = 0;
    int triangles = 0;
  };
  const Stats& stats() const { return stats_; }
  // Frames drawn and shown since the renderer was made (a skipped frame counts in neither).
  long long framesDrawn() const { return framesDrawn_; }

  // A probe pass: between BeginProbe and EndProbe draws, clears and target switches touch
  // no pixel; they only fold into a key of the frame's content (textures by id and
  // version, geometry, colours, clips). Equal keys mean the same picture.
  void BeginProbe();
  uint64_t EndProbe();
  bool probing() const { return probing_; }
  // Window back-ends: the window was exposed, resized or shown again since the last drawn
  // frame, so the next one must be drawn and presented even if nothing in it changed.
  virtual bool WindowNeedsRedraw() { return false; }

 protected:
  // Back-end work; colours come in premultiplied and already greyed when the look is on.
  struct PColor {
    float r, g, b, a;
  };
  virtual void doSetTarget(Texture* target) = 0;
  virtual void doClear(RectI r, PColor c) = 0;
  virtual void doQuad(const Texture* tex, RectI source, const Vec2 corners[4], PColor tint, BlendMode b,
                      RectI clip) = 0;
  virtual void doTriangles(const Texture* tex, const Vertex* v, int nv, const int* idx, int ni, BlendMode b,
                           RectI clip) = 0;
  virtual Image doReadPixels(RectI r) = 0;
  virtual Image doReadFrame() = 0;
  void resetFrameState();  // back-ends call it from BeginFrame; counts the frame drawn

  PColor prepare(Color c) const;
  Stats stats_;

 private:
  TexturePtr target_;
  std::vector<RectI> clips_;
  std::vector<Vertex> scratchVertices_;
  std::vector<int> scratchIndices_;
  bool greyscale_ = false;
  bool probing_ = false;
  uint64_t probeKey_ = 0;
  long long framesDrawn_ = 0;

  void fold(const void* data, size_t n);
  void foldTexture(const Texture* t);
};

// Headless: our rasteriser into a w x h RGBA buffer. threads > 1 records the draws and
// runs them in bands of rows shared out to the threads when the frame (or a target) is
// finished or read; the picture is the same as with one thread.
std::unique_ptr<Renderer> MakeSoftwareRenderer(int w, int h, int threads = 1);
// Our rasteriser presenting to a window by texture upload (machines without a GPU).
std::unique_ptr<Renderer> MakeSoftwareWindowRenderer(SDL_Window* window, int threads = 1);
// SDL2's accelerated renderer on a window. Null (and a log line) if SDL cannot give one.
// refuseSoftwareGl: also null when its OpenGL is a software one (llvmpipe, softpipe,
// swrast), which costs several times our rasteriser.
std::unique_ptr<Renderer> MakeSdlRenderer(SDL_Window* window, bool vsync = false, bool refuseSoftwareGl = false);
// True when this machine has no GPU device node or software GL is forced, so any OpenGL
// would be a software one; known without loading a GL driver.
bool SoftwareGlOnly();

// Watches a window for exposure, resizing and restoring (the picture must be drawn again).
class WindowExposure {
 public:
  explicit WindowExposure(SDL_Window* window);
  ~WindowExposure();
  WindowExposure(const WindowExposure&) = delete;
  WindowExposure& operator=(const WindowExposure&) = delete;
  // True once after each such event.
  bool Take();

 private:
  static int watch(void* self, SDL_Event* e);
  unsigned windowId_ = 0;
  bool pending_ = true;
};

}  // namespace engine
