#pragma once
// The stage area assets are kept inside: the screen minus the editor's top and bottom bars.
// The insets are canvas units; `canvasScale` turns them into screen pixels (the canvas sets
// it when it scales with the screen).
#include "engine/core/Math.h"
#include "scene/StageBounds.h"

class MoveBoundary : public StageBounds {
 public:
  engine::Ref<engine::SceneObject> m_boundaryPanel;
  bool topBarActive = true;
  bool bottomBarActive = true;
  float topBarActiveHeight = 200;
  float topBarInactiveHeight = 40;
  float bottomBarActiveHeight = 200;
  float bottomBarInactiveHeight = 40;
  engine::Vec3 corners[4]{};  // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right
  float canvasScale = 1.0f;
  float stageDepth = 10.0f;  // distance of the stage plane in front of the camera

  // The panel's offsets (lower = bottom inset, upper = minus the top inset).
  float offsetMinY() const { return bottomBarActive ? bottomBarActiveHeight : bottomBarInactiveHeight; }
  float offsetMaxY() const { return -(topBarActive ? topBarActiveHeight : topBarInactiveHeight); }

  void OnEnable() override;
  void setTopBarActive(bool active);
  void setBottomBarActive(bool active);
  // Recomputes `corners` from the current camera and screen.
  void UpdateCorners();
  bool WorldCorners(engine::Vec3& bottomLeft, engine::Vec3& topRight) const override;

 private:
  bool computeCorners(engine::Vec3 out[4]) const;
};
