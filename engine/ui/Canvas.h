#pragma once
// Canvases: the roots of UI trees, how they reach the screen, and the per-frame pass that
// lays out, draws and hit-tests their contents.
//
//   ScreenSpaceOverlay  drawn on the frame after every camera; its world is screen pixels
//                       (origin bottom-left, y up).
//   ScreenSpaceCamera   placed planeDistance in front of worldCamera and drawn by it after
//                       its sprites; world corners are in that camera's world.
//   WorldSpace          placed by its own Transform; drawn by every camera that sees its
//                       layer (or only worldCamera when set).
//
// Root canvases draw in ascending sortingOrder (overlays above camera canvases). Inside a
// canvas, objects draw in tree order (parent before children) and the last drawn is the
// topmost for pointer hits.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100.0f;
  int sortingOrder = 0;

  // Canvas units per screen pixel inverse: the CanvasScaler's factor (1 without one).
  float scaleFactor() const;
  bool isRootCanvas() const;
  // Camera used to map pointer positions (null for overlays).
  Camera* eventCamera() const;

  // Root placement, layout and rect sync of this canvas's tree.
  void UpdateCanvas();
  // Root placement only (screen size, scaler, camera plane).
  void PlaceRoot();
  // Root local (y up) to the pixels of `cam`'s target (overlay: the frame). False when the
  // canvas cannot be seen through that camera.
  bool RootToPixel(const Camera* cam, Affine2D& out) const;
  // A screen point (input pixels, y up) to the pixels the canvas is drawn in.
  Vec2 ScreenToPixel(Vec2 screen, const Camera* cam) const;
  // Draws the canvas's tree through `cam` (null for overlays).
  void Draw(Renderer& r, const Camera* cam);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~Canvas() override;

  // Every enabled root canvas, in drawing order.
  static std::vector<Canvas*> RootCanvases();
  static void UpdateAll();
  static void ForceUpdateCanvases() { UpdateAll(); }
};

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  float constantScaleFactor = 1.0f;
  Vec2 referenceResolution{1920, 1080};
  // 0 matches the width, 1 the height, between: a logarithmic blend.
  float matchWidthOrHeight = 0.0f;
  float ScaleFor(Vec2 screenSize) const;
};

// Alpha and pointer blocking for a subtree; nested groups multiply unless ignoreParentGroups.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// Effective group state of an object (product of alphas, and of the flags).
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const SceneObject& o);

// What a graphic needs to draw itself.
struct DrawContext {
  Renderer& renderer;
  Affine2D xf;      // the object's local space (y up) to target pixels
  float alpha = 1;  // canvas-group alpha
  const Camera* camera = nullptr;
  // Pixels per local unit along x / y (for text raster sizes, thin lines).
  float pixelScale() const;
};

// Components that draw at their object's place in the tree.
class UiDrawable {
 public:
  virtual ~UiDrawable() = default;
  virtual void DrawUi(DrawContext& ctx) = 0;
};

// Clips children to a rectangle, or lets a component take over drawing of the subtree
// (the soft mask renders its children off screen).
class UiClipper {
 public:
  virtual ~UiClipper() = default;
  // Whether a local point passes (pointer hits below are filtered with it).
  virtual bool PassesLocal(Vec2 local) const = 0;
  // Draws the children through `drawChildren` with whatever clipping it does; the affine
  // given to it is laid over the children's pixel mapping (off-screen targets).
  virtual void DrawClipped(DrawContext& ctx, const std::function<void(const Affine2D&)>& drawChildren) = 0;
};

// Rejects pointer hits on its object and below (the raycast filter of buttons etc.).
class RaycastFilter {
 public:
  virtual ~RaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) const = 0;
};

// One pointer hit, topmost first in a result list.
struct RaycastResult {
  SceneObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  const Camera* camera = nullptr;
  Vec2 screenPosition;
  int sortingOrder = 0;
  float cameraDepth = 0;
  int canvasIndex = 0;
  int drawIndex = 0;
};
// Every raycast target under a screen point across root canvases, topmost first.
std::vector<RaycastResult> RaycastAll(Vec2 screenPoint);

}  // namespace engine::ui
