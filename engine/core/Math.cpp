/*
 * Implements the rotation and matrix arithmetic used to place objects. Degrees come in,
 * half-angles in radians build unit quaternions, and Mat4::TRS turns a quaternion with a
 * translation and a scale into a matrix. In both quaternion and matrix products the right-hand
 * operand acts first. A zero axis, a zero quaternion or a singular matrix yields the identity
 * instead of a division by zero.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace engine {
namespace {
float wrap360(float deg) {
  // fmod keeps the sign of its dividend: -90 stays -90 and the next step makes it 270, while 450
  // gives 90.
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // fmod of a tiny negative value can round up to exactly 360.
  if (r >= 360.0f) r = 0.0f;
  return r;
}
}  // namespace

Quat Quat::AngleAxis(float deg, Vec3 axis) {
  Vec3 a = axis.normalized();
  // normalized() returns an exact zero vector for an axis too short to have a direction.
  if (a == Vec3{}) return identity();
  float h = deg * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
  // Applied to a vector: first about z, then x, then y; so q = qy * qx * qz.
  float hx = xDeg * kDeg2Rad * 0.5f, hy = yDeg * kDeg2Rad * 0.5f, hz = zDeg * kDeg2Rad * 0.5f;
  Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
  Quat qy{0, std::sin(hy), 0, std::cos(hy)};
  Quat qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

Vec3 Quat::eulerAngles() const {
  Quat q = normalized();
  // Rotation matrix entries needed for R = Ry * Rx * Rz.
  float r02 = 2 * (q.x * q.z + q.w * q.y);
  float r12 = 2 * (q.y * q.z - q.w * q.x);
  float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float r10 = 2 * (q.x * q.y + q.w * q.z);
  float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float r20 = 2 * (q.x * q.z - q.w * q.y);
  float sx = std::clamp(-r12, -1.0f, 1.0f);
  float ex, ey, ez;
  // Near x = +-90 the entries r02, r22, r10 and r11 all approach zero and atan2 would return
  // noise. The limit starts the special case about 0.26 degrees from the pole.
  if (std::fabs(sx) < 0.99999f) {
    ex = std::asin(sx);
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // Gimbal lock: x is +-90, put the whole remaining turn into y.
    ex = sx > 0 ? kPi / 2 : -kPi / 2;
    ey = std::atan2(-r20, r00);
    ez = 0;
  }
  return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
  // v' = v + 2w (u x v) + 2 u x (u x v)
  Vec3 u{x, y, z};
  // The formula holds for unit quaternions only; nothing is normalized here.
  Vec3 t = Vec3::Cross(u, v) * 2.0f;
  return v + t * w + Vec3::Cross(u, t);
}

Quat Quat::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

float Quat::Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the fabs; the min keeps rounding from pushing acos out
  // of its domain. Angles under about 0.16 degrees come back as 0.
  float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
  return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat Quat::Lerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // With a negative dot product, -b is the nearer form of the same rotation, so flipping the sign
  // takes the shorter way round.
  float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
  Quat r{a.x + (b.x * s - a.x) * t, a.y + (b.y * s - a.y) * t, a.z + (b.z * s - a.z) * t, a.w + (b.w * s - a.w) * t};
  return r.normalized();
}

Quat Quat::Slerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  Quat bb = b;
  float d = Dot(a, b);
  if (d < 0) {
    d = -d;
    bb = {-b.x, -b.y, -b.z, -b.w};
  }
  // For close rotations sin(th) nears zero and the division below loses precision, so a normalized
  // linear blend is used.
  if (d > 0.9995f) return Lerp(a, bb, t);
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + bb.x * wb, a.y * wa + bb.y * wb, a.z * wa + bb.z * wb, a.w * wa + bb.w * wb}.normalized();
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
  Quat q = r.normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 o;
  // Column 0..2: rotated, scaled basis vectors; column 3: translation.
  o.m[0] = (1 - 2 * (yy + zz)) * s.x;
  o.m[1] = (2 * (xy + wz)) * s.x;
  o.m[2] = (2 * (xz - wy)) * s.x;
  o.m[3] = 0;
  o.m[4] = (2 * (xy - wz)) * s.y;
  o.m[5] = (1 - 2 * (xx + zz)) * s.y;
  o.m[6] = (2 * (yz + wx)) * s.y;
  o.m[7] = 0;
  o.m[8] = (2 * (xz + wy)) * s.z;
  o.m[9] = (2 * (yz - wx)) * s.z;
  o.m[10] = (1 - 2 * (xx + yy)) * s.z;
  o.m[11] = 0;
  o.m[12] = t.x;
  o.m[13] = t.y;
  o.m[14] = t.z;
  o.m[15] = 1;
  return o;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      // Element (row, column) sits at m[column * 4 + row], so this is a row of this matrix times
      // column c of o.
      for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  }
  return r;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::inverse() const {
  // Affine: invert the 3x3 part, then the translation.
  float a = m[0], b = m[4], c = m[8];
  float d = m[1], e = m[5], f = m[9];
  float g = m[2], h = m[6], i = m[10];
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  Mat4 r;
  // r is still the identity here; a matrix that flattens an axis, such as a scale of (1, 0, 1),
  // ends up with that.
  if (std::fabs(det) < 1e-20f) return r;
  float inv = 1.0f / det;
  float n00 = A * inv, n01 = -(b * i - c * h) * inv, n02 = (b * f - c * e) * inv;
  float n10 = B * inv, n11 = (a * i - c * g) * inv, n12 = -(a * f - c * d) * inv;
  float n20 = C * inv, n21 = -(a * h - b * g) * inv, n22 = (a * e - b * d) * inv;
  r.m[0] = n00;
  r.m[4] = n01;
  r.m[8] = n02;
  r.m[1] = n10;
  r.m[5] = n11;
  r.m[9] = n12;
  r.m[2] = n20;
  r.m[6] = n21;
  r.m[10] = n22;
  r.m[3] = r.m[7] = r.m[11] = 0;
  float tx = m[12], ty = m[13], tz = m[14];
  // Undoing p' = M p + t gives p = N p' - N t, so the new translation is the old one run through N
  // and negated.
  r.m[12] = -(n00 * tx + n01 * ty + n02 * tz);
  r.m[13] = -(n10 * tx + n11 * ty + n12 * tz);
  r.m[14] = -(n20 * tx + n21 * ty + n22 * tz);
  r.m[15] = 1;
  return r;
}

}  // namespace engine
