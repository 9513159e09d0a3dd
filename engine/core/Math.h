/*
 * Supplies the plain value types the engine computes with, plus scalar helpers for blending and
 * wrapping. Positions and scales are Vec3, rotations are Quat, and Mat4::TRS joins the three into
 * one matrix that maps points. Angles cross the interface in degrees and become radians only for
 * the trigonometry. Equality is exact float comparison, so it rarely suits computed results.
 * Interpolation differs by type: Quat::Lerp, Quat::Slerp and the free Lerp clamp t to [0, 1],
 * while Vec3::Lerp, Color::Lerp and LerpUnclamped extrapolate.
 */
#pragma once
// Small vector maths for a 2.5D stage: world units, z into the screen.
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x, float y) : x(x), y(y) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x, float y, float z = 0) : x(x), y(y), z(z) {}
  // Not explicit, so a Vec2 can be passed where a Vec3 is expected and lands at z = 0.
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  Vec3 normalized() const {
    float m = magnitude();
    // The cutoff avoids dividing by zero; a caller that needs a direction must allow for a zero
    // vector coming back.
    return m > 1e-12f ? *this / m : Vec3{};
  }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
  static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
};

// Unit quaternion. Euler angles are in degrees and follow the z, then x, then y
// order (roll applied first), and are reported in [0, 360).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  static constexpr Quat identity() { return {}; }
  static Quat Euler(float xDeg, float yDeg, float zDeg);
  static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
  static Quat AngleAxis(float deg, Vec3 axis);
  Vec3 eulerAngles() const;
  Quat operator*(const Quat& o) const;
  Vec3 operator*(Vec3 v) const;
  // This is the conjugate, which equals the inverse only at unit length; normalize first if that
  // is not certain.
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;
  static float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Angle(const Quat& a, const Quat& b);
  static Quat Slerp(const Quat& a, const Quat& b, float t);
  static Quat Lerp(const Quat& a, const Quat& b, float t);
  constexpr bool operator==(const Quat&) const = default;
};

struct Color {
  // Default construction gives opaque white, unlike the zeroed vectors and Rect.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}
  constexpr bool operator==(const Color&) const = default;
  static Color Lerp(Color p, Color q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
  }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : x(x), y(y), width(w), height(h) {}
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
  // All four edges count as inside, so a point on the border shared by two adjacent rectangles is
  // in both. A negative width or height contains nothing.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
  // Touching counts: Rect(0, 0, 1, 1) and Rect(1, 0, 1, 1) overlap, since 1 >= 1 on the shared
  // edge.
  constexpr bool Overlaps(const Rect& o) const {
    return o.xMax() >= x && o.x <= xMax() && o.yMax() >= y && o.y <= yMax();
  }
  constexpr bool operator==(const Rect&) const = default;
};

// Column-major 4x4 affine matrix.
struct Mat4 {
  // Starts as the identity. Each group of four is a column, with the translation in m[12], m[13]
  // and m[14].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  Mat4 operator*(const Mat4& o) const;
  Vec3 MultiplyPoint(Vec3 p) const;
  // Leaves the translation out, for directions and offsets.
  Vec3 MultiplyVector(Vec3 v) const;
  Mat4 inverse() const;  // of an affine matrix
};

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Wraps t into [0, len] for a positive len: Repeat(-90, 360) has floor(-0.25) = -1, giving -90 +
// 360 = 270. The Clamp absorbs rounding that would land just outside the range.
inline float Repeat(float t, float len) { return Clamp(t - std::floor(t / len) * len, 0.0f, len); }
// Signed smallest difference between two angles in degrees.
inline float DeltaAngle(float a, float b) {
  // DeltaAngle(350, 10): -340 wraps to 20. DeltaAngle(10, 350): 340 is over 180 and becomes -20.
  // Exactly half a turn stays +180.
  float d = Repeat(b - a, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

}  // namespace engine
