// Single-precision vectors and the column-major 4x4 matrix the passes build
// their projection with. Every product and partial sum is rounded to single
// precision in a fixed order (the build forbids fused multiply-add).
#pragma once

#include <cstdint>

class Float3 {
 public:
  Float3(float x, float y, float z);

  float X() const;
  float Y() const;
  float Z() const;

 private:
  float x_;
  float y_;
  float z_;
};

// Four consecutive floats x, y, z, w with nothing between them.
class Float4 {
 public:
  Float4();  // leaves the components unset
  Float4(float x, float y, float z, float w);
  Float4(const Float3& xyz, float w);
  Float4(const Float4& other) = default;

  Float4& SetXYZ(const Float3& xyz);
  Float4& SetW(float w);
  Float4& operator=(const Float4& other);

  float X() const;
  float Y() const;
  float Z() const;
  float W() const;

  static Float4 UnitX();
  static Float4 UnitY();
  static Float4 UnitZ();
  static Float4 UnitW();

 private:
  float x_;
  float y_;
  float z_;
  float w_;
};

// Four Float4 columns, column 0 first: sixteen consecutive floats in the
// layout glUniformMatrix4fv reads with transpose GL_FALSE.
class Float4x4 {
 public:
  Float4x4(const Float4& column0, const Float4& column1, const Float4& column2,
           const Float4& column3);

  static Float4x4 Translation(const Float3& t);
  static Float4x4 Scale(const Float3& s);

  // Component i of the result is ((M0*v.x + M1*v.y) + M2*v.z) + M3*v.w,
  // Mk being component i of column k, all four terms always taken.
  Float4 operator*(const Float4& v) const;
  // Column j of the result is this matrix times column j of b.
  Float4x4 operator*(const Float4x4& b) const;

  // The sixteen floats in storage order.
  const float* Data() const;

  Float4 columns[4];
};

// The passes' projection for a frame of width by height pixels:
// Translation(-1, -1, 0) x Scale(2/width, 2/height, 1), mapping 0..width and
// 0..height onto -1..1. Each quotient is 2 divided in double precision by the
// divisor taken as a float, rounded to float.
Float4x4 FrameProjection(std::int32_t width, std::int32_t height);
