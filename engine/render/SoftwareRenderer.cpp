// The "software" back-end: our rasteriser into an RGBA buffer, optionally shown in a window.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/render/Raster.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

raster::Blend toBlend(BlendMode b) {
  switch (b) {
    case BlendMode::Additive: return raster::Blend::Add;
    case BlendMode::Mask: return raster::Blend::Mask;
    default: return raster::Blend::Over;
  }
}

// Runs a job on n threads at once (the caller is one of them) and waits for all.
class BandPool {
 public:
  // Workers take shares 1 to n - 1 and the caller of Run() takes share 0, so n = 4 starts three
  // threads. They start in the body because loop() uses members declared after workers_.
  explicit BandPool(int n) : n_(n) {
    for (int k = 1; k < n_; ++k) workers_.emplace_back([this, k] { loop(k); });
  }
  ~BandPool() {
    {
      // Set under the lock so that a worker between testing its predicate and falling asleep
      // cannot miss it.
      std::lock_guard lk(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
  }
  void Run(const std::function<void(int, int)>& job) {
    {
      std::lock_guard lk(mu_);
      // A pointer is enough because Run() does not return until the workers have finished with the
      // job. Calls must not overlap: a second Run() would overwrite job_ and pending_ while the
      // first still needs them.
      job_ = &job;
      pending_ = n_ - 1;
      ++generation_;
    }
    cv_.notify_all();
    job(0, n_);
    std::unique_lock lk(mu_);
    done_.wait(lk, [&] { return pending_ == 0; });
    job_ = nullptr;
  }

 private:
  void loop(int k) {
    // Matches the initial generation_, so a new worker sleeps until the first Run(). One that
    // starts late still sees 1 against 0 and takes its share, and a spurious wake-up finds no
    // change.
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int, int)>* job;
      {
        std::unique_lock lk(mu_);
        cv_.wait(lk, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        job = job_;
      }
      (*job)(k, n_);
      std::lock_guard lk(mu_);
      if (--pending_ == 0) done_.notify_one();
    }
  }

  int n_;
  std::vector<std::thread> workers_;
  std::mutex mu_;
  std::condition_variable cv_, done_;
  const std::function<void(int, int)>* job_ = nullptr;
  int pending_ = 0;
  uint64_t generation_ = 0;
  bool quit_ = false;
};

// Turns each draw call into an Op and hands it to submit(), which draws it into canvas_ at once
// or, with a thread pool, records it for flush(). Recorded ops do not remember their canvas, so
// flush() must run before canvas_ moves or its pixels are read.
class SoftwareRenderer : public Renderer {
 public:
  SoftwareRenderer(int w, int h, SDL_Window* window) : window_(window) {
    if (window_) {
      SDL_GetWindowSize(window_, &w, &h);
      exposure_ = std::make_unique<WindowExposure>(window_);
    }
    allocate(w, h);
  }
  ~SoftwareRenderer() override {
    // The texture belongs to sdl_, and SDL_DestroyRenderer frees a renderer's textures, so the
    // reverse order would destroy it twice.
    if (texture_) SDL_DestroyTexture(texture_);
    if (sdl_) SDL_DestroyRenderer(sdl_);
  }

  bool WindowNeedsRedraw() override { return exposure_ && exposure_->Take(); }

  const char* name() const override { return "software"; }
  int width() const override { return frame_.width; }
  int height() const override { return frame_.height; }
  void Resize(int w, int h) override {
    if (w != frame_.width || h != frame_.height) allocate(w, h);
  }

  void BeginFrame() override {
    if (window_) {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      Resize(w, h);
    }
    SetRenderTarget(nullptr);
    resetFrameState();
  }

  void EndFrame() override {
    SetRenderTarget(nullptr);
    flush();
    if (window_) present();
  }

 protected:
  void doSetTarget(Texture* t) override {
    // Pending ops belong to the old target and would land in the new one if canvas_ changed first.
    flush();
    // Drawing wrote the pixels through canvas_, which the texture cannot notice. This makes it
    // drop its cached opacity and bounds and renew its grey twin on next use.
    if (current_) current_->MarkChanged();
    // A plain pointer, and canvas_ points into the texture's own pixels, so the texture has to
    // stay alive for as long as it is the target.
    current_ = t;
    if (t) {
      Image& img = t->mutableImage();
      canvas_ = {reinterpret_cast<uint32_t*>(img.rgba.data()), img.width, img.height, img.width};
    } else {
      canvas_ = {reinterpret_cast<uint32_t*>(frame_.rgba.data()), frame_.width, frame_.height, frame_.width};
    }
  }

  void doClear(RectI r, PColor c) override {
    // Rounds to nearest: 0.5 gives 127.5 and so 128. Clamping first keeps the result within a
    // byte.
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    Op op;
    op.kind = Op::Fill;
    op.clip = r;
    op.fill = static_cast<uint32_t>(q(c.r)) | (static_cast<uint32_t>(q(c.g)) << 8) |
              (static_cast<uint32_t>(q(c.b)) << 16) | (static_cast<uint32_t>(q(c.a)) << 24);
    submit(std::move(op));
  }

  void doQuad(const Texture* tex, RectI src, const Vec2 c[4], PColor t, BlendMode b, RectI clip) override {
    // A parallelogram takes the fast path; anything else is two triangles like on the GPU.
    Vec2 d = c[0] + c[2] - c[1] - c[3];
    // d is zero when both diagonals share a midpoint. Corners (0,0), (10,0), (12,5), (2,5) give 0
    // + 12 - 10 - 2 = 0 in x and take the fast path; with (14,5) as the third corner d.x is 2 and
    // they do not.
    if (std::fabs(d.x) < 0.01f && std::fabs(d.y) < 0.01f) {
      Op op = textured(tex);
      op.kind = Op::Para;
      op.clip = clip;
      op.source = src;
      op.tl = c[0];
      op.tr = c[1];
      op.bl = c[3];
      op.tint = raster::MakeTint(t.r, t.g, t.b, t.a);
      op.blend = toBlend(b);
      submit(std::move(op));
      return;
    }
    float u0 = static_cast<float>(src.x), v0 = static_cast<float>(src.y);
    float u1 = static_cast<float>(src.right()), v1 = static_cast<float>(src.bottom());
    raster::RVertex v[4] = {{c[0].x, c[0].y, u0, v0, t.r, t.g, t.b, t.a},
                            {c[1].x, c[1].y, u1, v0, t.r, t.g, t.b, t.a},
                            {c[2].x, c[2].y, u1, v1, t.r, t.g, t.b, t.a},
                            {c[3].x, c[3].y, u0, v1, t.r, t.g, t.b, t.a}};
    triangle(tex, v[0], v[1], v[2], toBlend(b), clip);
    triangle(tex, v[0], v[2], v[3], toBlend(b), clip);
  }

  void doTriangles(const Texture* tex, const Vertex* v, int, const int* idx, int ni, BlendMode b, RectI clip) override {
    // Scales uvs from the 0 to 1 range to texels: u = 0.5 on a texture 64 wide becomes 32.
    float tw = tex ? static_cast<float>(tex->width()) : 1.0f, th = tex ? static_cast<float>(tex->height()) : 1.0f;
    auto rv = [&](int i) {
      const Vertex& x = v[i];
      return raster::RVertex{x.position.x, x.position.y, x.uv.x * tw, x.uv.y * th,
                             x.color.r,    x.color.g,    x.color.b,   x.color.a};
    };
    for (int i = 0; i + 2 < ni; i += 3) {
      // Quads of one colour (particles, images) go down the parallelogram path.
      if (i + 5 < ni && idx[i + 3] == idx[i] && idx[i + 4] == idx[i + 2] && asQuad(tex, v, idx + i, b, clip)) {
        // asQuad() has already submitted both triangles. With the loop's own step this passes six
        // indices, such as 0, 1, 2, 0, 2, 3.
        i += 3;
        continue;
      }
      triangle(tex, rv(idx[i]), rv(idx[i + 1]), rv(idx[i + 2]), toBlend(b), clip);
    }
  }

  Image doReadPixels(RectI r) override {
    // Reading goes through canvas_, so it sees the current target if one is set. r is not clipped
    // here and has to lie inside it.
    flush();
    Image out;
    out.width = r.w;
    out.height = r.h;
    out.rgba.resize(static_cast<size_t>(r.w) * r.h * 4);
    for (int y = 0; y < r.h; ++y) {
      std::memcpy(out.at(0, y), canvas_.px + static_cast<size_t>(r.y + y) * canvas_.stride + r.x,
                  static_cast<size_t>(r.w) * 4);
    }
    return out;
  }

  Image doReadFrame() override {
    // With a target bound, doSetTarget() has already flushed the frame's ops, and pending ones
    // belong to the target.
    if (!current_) flush();
    return frame_;
  }

 private:
  // Holds what is needed to draw after the call has returned. clip applies to each kind; Fill adds
  // fill, Para adds source, three corners and tint, and Tri adds v. Rows run from y0 up to but not
  // including y1, and are set when the op is recorded.
  struct Op {
    enum Kind { Fill, Para, Tri } kind = Fill;
    RectI clip;
    uint32_t fill = 0;
    bool hasTexture = false;
    raster::Sampler sampler;
    std::shared_ptr<const Texture> keep;  // the pixels stay alive until the op ran
    RectI source;
    Vec2 tl, tr, bl;
    raster::Tint tint;
    raster::Blend blend = raster::Blend::Over;
    raster::RVertex v[3] = {};
    int y0 = 0, y1 = 0;  // rows it can touch
  };
  static constexpr int kBandRows = 32;

  Op textured(const Texture* tex) const {
    Op op;
    if (tex) {
      op.hasTexture = true;
      op.sampler = sampler(tex);
      // An op drawn at once finishes before the caller can drop the texture, so only recorded ones
      // pay for a reference. The texture must be owned by a shared_ptr.
      if (deferred_) op.keep = tex->shared_from_this();
    }
    return op;
  }

  void triangle(const Texture* tex, const raster::RVertex& a, const raster::RVertex& b, const raster::RVertex& c,
                raster::Blend blend, RectI clip) {
    Op op = textured(tex);
    op.kind = Op::Tri;
    op.clip = clip;
    op.v[0] = a;
    op.v[1] = b;
    op.v[2] = c;
    op.blend = blend;
    submit(std::move(op));
  }

  // Triangles (a, b, c) + (a, c, d) of one colour whose uvs span a whole-texel rect.
  bool asQuad(const Texture* tex, const Vertex* v, const int* idx, BlendMode b, RectI clip) {
    const Vertex &A = v[idx[0]], &B = v[idx[1]], &C = v[idx[2]], &D = v[idx[5]];
    if (!(A.color == B.color && A.color == C.color && A.color == D.color)) return false;
    Vec2 d = A.position + C.position - B.position - D.position;
    if (std::fabs(d.x) > 0.01f || std::fabs(d.y) > 0.01f) return false;
    if (!(A.uv.y == B.uv.y && C.uv.y == D.uv.y && A.uv.x == D.uv.x && B.uv.x == C.uv.x)) return false;
    RectI src{0, 0, 1, 1};
    if (tex) {
      float x0 = A.uv.x * tex->width(), x1 = B.uv.x * tex->width(), y0 = A.uv.y * tex->height(),
            y1 = C.uv.y * tex->height();
      // The source is a whole-number rect. On a texture 64 wide, u from 0.25 to 0.75 gives 16 to
      // 48 and passes, while 0.26 gives 16.64 and stays with triangles. Mirrored uvs fail x0 < x1
      // and do so too.
      if (!(x0 < x1 && y0 < y1) || x0 != std::floor(x0) || x1 != std::floor(x1) || y0 != std::floor(y0) ||
          y1 != std::floor(y1))
        return false;
      src = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
      if (src.Intersect({0, 0, tex->width(), tex->height()}) != src) return false;
    }
    Op op = textured(tex);
    op.kind = Op::Para;
    op.clip = clip;
    op.source = src;
    op.tl = A.position;
    op.tr = B.position;
    op.bl = D.position;
    op.tint = raster::MakeTint(A.color.r, A.color.g, A.color.b, A.color.a);
    op.blend = toBlend(b);
    submit(std::move(op));
    return true;
  }

  void run(const Op& op, RectI band) {
    // With a pool this runs on several threads at once. It only reads the op and the canvas
    // description, and the band keeps each thread to its own rows.
    RectI clip = op.clip.Intersect(band);
    if (clip.empty()) return;
    const raster::Sampler* s = op.hasTexture ? &op.sampler : nullptr;
    switch (op.kind) {
      case Op::Fill: raster::Fill(canvas_, clip, op.fill); break;
      case Op::Para:
        raster::DrawParallelogram(canvas_, clip, s, op.source, op.tl, op.tr, op.bl, op.tint, op.blend);
        break;
      case Op::Tri: raster::DrawTriangle(canvas_, clip, s, op.v, op.blend); break;
    }
  }

  // Rows an op can touch (its bounding box within its clip), for skipping bands.
  static void rowsOf(Op& op) {
    float lo = 1e30f, hi = -1e30f;
    auto take = [&](float y) {
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    };
    switch (op.kind) {
      case Op::Fill:
        lo = static_cast<float>(op.clip.y);
        hi = static_cast<float>(op.clip.bottom());
        break;
      case Op::Para:
        take(op.tl.y);
        take(op.tr.y);
        take(op.bl.y);
        take(op.tr.y + op.bl.y - op.tl.y);
        break;
      case Op::Tri:
        for (const auto& v : op.v) take(v.y);
        break;
    }
    // Leaves one spare row on each side: y from 10.2 to 20.5 gives rows 9 up to but not including
    // 22. Limiting to the clip in double keeps huge coordinates away from the int casts.
    double a = std::max<double>(op.clip.y, std::floor(lo) - 1),
           b = std::min<double>(op.clip.bottom(), std::ceil(hi) + 1);
    op.y0 = b > a ? static_cast<int>(a) : 0;
    op.y1 = b > a ? static_cast<int>(b) : 0;
  }

  void submit(Op&& op) {
    if (!deferred_) {
      run(op, {0, 0, canvas_.width, canvas_.height});
      return;
    }
    rowsOf(op);
    if (op.y1 > op.y0) ops_.push_back(std::move(op));
  }

  // Draws the recorded ops band by band: every op that reaches a band runs clipped to it,
  // so each pixel sees the same ops in the same order as when drawn at once, while the
  // band of the frame stays in the cache. With a pool, threads share out the bands.
  void flush() {
    if (!deferred_ || ops_.empty()) return;
    // Rounds up: a height of 1080 gives 34 bands, the last with 24 rows.
    const int bands = (canvas_.height + kBandRows - 1) / kBandRows;
    auto work = [&](int k, int n) {
      // Thread k takes bands k, k + n and so on: with four threads, thread 1 draws bands 1, 5, 9.
      // Bands share no rows, so pixels need no lock.
      for (int b = k; b < bands; b += n) {
        int y0 = b * kBandRows, y1 = std::min(canvas_.height, y0 + kBandRows);
        RectI band{0, y0, canvas_.width, y1 - y0};
        for (const Op& op : ops_) {
          if (op.y1 > y0 && op.y0 < y1) run(op, band);
        }
      }
    };
    if (pool_) {
      pool_->Run(work);
    } else {
      work(0, 1);
    }
    ops_.clear();
  }

  raster::Sampler sampler(const Texture* tex) const {
    // grey() may rebuild the twin in place. Samplers are therefore made on the thread that issues
    // the draw calls, not in the workers.
    const Image& img = greyscale() ? tex->grey() : tex->image();
    raster::Sampler s;
    s.px = reinterpret_cast<const uint32_t*>(img.rgba.data());
    s.width = img.width;
    s.height = img.height;
    s.bilinear = tex->filter() == FilterMode::Bilinear;
    s.opaque = tex->opaque();
    s.content = tex->contentBounds();
    s.hull = tex->contentHull();
    s.hullPlanes = s.hull ? raster::kHullPlanes : 0;
    return s;
  }

  void allocate(int w, int h) {
    // Recorded ops have to be drawn before assign() below, which may free the pixels canvas_
    // points at.
    flush();
    w = std::clamp(w, 1, 8192);
    h = std::clamp(h, 1, 8192);
    frame_.width = w;
    frame_.height = h;
    frame_.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 3; i < frame_.rgba.size(); i += 4) frame_.rgba[i] = 255;
    // With a target bound, canvas_ stays on it, and doSetTarget(nullptr) picks up the new buffer
    // later.
    if (!current_) canvas_ = {reinterpret_cast<uint32_t*>(frame_.rgba.data()), w, h, w};
  }

  // Straight onto the window's surface: no OpenGL driver is loaded, no GPU texture kept.
  bool presentToSurface() {
    if (surfaceFailed_) return false;
    SDL_Surface* dst = SDL_GetWindowSurface(window_);
    if (!dst) {
      surfaceFailed_ = true;
      return false;
    }
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(frame_.rgba.data(), frame_.width, frame_.height, 32,
                                                          frame_.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!src) return false;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    int ok = (dst->w == src->w && dst->h == src->h) ? SDL_BlitSurface(src, nullptr, dst, nullptr)
                                                    : SDL_BlitScaled(src, nullptr, dst, nullptr);
    SDL_FreeSurface(src);
    if (ok != 0) return false;
    return SDL_UpdateWindowSurface(window_) == 0;
  }

  void present() {
    // Once sdl_ exists the surface path is not tried again, because SDL does not allow a window's
    // surface and a renderer to be used together.
    if (!sdl_ && presentToSurface()) return;
    if (!sdl_) {
      // SDL's renderer only carries our finished picture to the screen.
      sdl_ = SDL_CreateRenderer(window_, -1, 0);
      if (!sdl_) {
        Log::Error(std::string("Renderer: cannot present to the window: ") + SDL_GetError());
        // Later frames then skip presenting and the window size check, while drawing into frame_
        // goes on.
        window_ = nullptr;
        return;
      }
    }
    if (!texture_ || texW_ != frame_.width || texH_ != frame_.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ =
          SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame_.width, frame_.height);
      texW_ = frame_.width;
      texH_ = frame_.height;
      if (!texture_) return;
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(texture_, nullptr, frame_.rgba.data(), frame_.width * 4);
    SDL_RenderCopy(sdl_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdl_);
  }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowExposure> exposure_;
  bool surfaceFailed_ = false;
  SDL_Renderer* sdl_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  Image frame_;
  raster::Canvas canvas_;
  Texture* current_ = nullptr;
  std::unique_ptr<BandPool> pool_;
  bool deferred_ = false;  // one thread draws at once (measured faster than bands)
  std::vector<Op> ops_;

 public:
  void setThreads(int threads) {
    // The count includes the caller, so 4 means three workers; 1 or less makes no pool and leaves
    // drawing immediate. The factories call this before anything is drawn.
    if (threads > 1) pool_ = std::make_unique<BandPool>(std::min(threads, 64));
    deferred_ = pool_ != nullptr;
  }
};

}  // namespace

std::unique_ptr<Renderer> MakeSoftwareRenderer(int w, int h, int threads) {
  auto r = std::make_unique<SoftwareRenderer>(w, h, nullptr);
  r->setThreads(threads);
  return r;
}

std::unique_ptr<Renderer> MakeSoftwareWindowRenderer(SDL_Window* window, int threads) {
  if (!window) return nullptr;
  // The constructor replaces the zero size with the window's own, and allocate() lifts a zero side
  // to 1.
  auto r = std::make_unique<SoftwareRenderer>(0, 0, window);
  r->setThreads(threads);
  return r;
}

}  // namespace engine
