#pragma once
// Orthographic camera. It sits at (x, y, -10) looking along +z with +y up by default; its
// transform may turn it (the camera shake rotates it about x and z).
//
// Screen points are pixels of the camera's target with the origin at the bottom-left and
// y up (the same as input positions); z of a screen point is the distance in front of
// the camera along its forward axis.
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace engine {

struct Ray {
  Vec3 origin;
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClear { SolidColor, Nothing };

class Camera : public Component {
 public:
  float orthographicSize = 5.0f;  // half of the view height in world units
  Rect viewport{0, 0, 1, 1};      // normalised, bottom-left origin
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  CameraClear clearFlags = CameraClear::SolidColor;
  float depth = 0;  // cameras draw in ascending depth
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  int cullingMask = -1;      // bit per object layer
  TexturePtr targetTexture;  // null: the frame
  bool greyscale = false;    // the greyscale look (grey twins swapped in)

  // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* main();
  // Enabled cameras of the live scene in drawing order.
  static std::vector<Camera*> allCameras();

  // Size of the target in pixels (frame size from the installed renderer, else Screen).
  int targetWidth() const;
  int targetHeight() const;
  // The viewport in target pixels, bottom-left origin.
  Rect pixelRect() const;
  int pixelWidth() const { return static_cast<int>(pixelRect().width + 0.5f); }
  int pixelHeight() const { return static_cast<int>(pixelRect().height + 0.5f); }
  float aspect() const;

  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  // From the near plane through the screen point, along the camera's forward axis.
  Ray ScreenPointToRay(Vec2 screen) const;

  // Whether an axis-aligned world box (centre, half extents) touches the view volume.
  bool IntersectsFrustum(Vec3 center, Vec3 extents) const;
  // A rectangle in the world xy plane at depth z.
  bool IsVisible(const Rect& worldRect, float z = 0) const {
    return IntersectsFrustum({worldRect.center().x, worldRect.center().y, z},
                             {worldRect.width / 2, worldRect.height / 2, 0});
  }

  // World point to target pixels (origin top-left, y down) as the renderer draws them.
  Vec2 WorldToPixel(Vec3 world) const;
  // The affine map from a local xy plane (given by its local-to-world matrix) to target pixels.
  Affine2D PlaneToPixel(const Mat4& localToWorld) const;
  // World units per pixel vertically.
  float unitsPerPixel() const;
  // Distance along the forward axis (sprites farther away draw first).
  float ViewDepth(Vec3 world) const;

  // Draws this camera now (clears, draws the scene's drawables and the camera layers).
  void Render();
};

}  // namespace engine
