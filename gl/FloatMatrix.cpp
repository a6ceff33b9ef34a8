/*
 * Implements the single-precision vectors, the column-major matrix and the frame projection.
 * Float4x4 keeps four Float4 columns, and each result component of a matrix-vector product is a
 * row taken across those columns times the vector. A matrix product is four such matrix-vector
 * products, one per column of the right operand. FrameProjection builds a scale and a translation
 * and multiplies them, translation on the left.
 */
#include "gl/FloatMatrix.h"

#include <type_traits>

// Data() reinterprets the columns as sixteen floats, so these checks require that no padding lies
// between components or between columns.
static_assert(std::is_standard_layout_v<Float4> && sizeof(Float4) == 4 * sizeof(float));
static_assert(std::is_standard_layout_v<Float4x4> && sizeof(Float4x4) == 16 * sizeof(float));

Float3::Float3(float x, float y, float z) : x_(x), y_(y), z_(z) {}

float Float3::X() const { return x_; }
float Float3::Y() const { return y_; }
float Float3::Z() const { return z_; }

Float4::Float4() {}  // NOLINT: components are assigned by the caller

Float4::Float4(float x, float y, float z, float w) : x_(x), y_(y), z_(z), w_(w) {}

Float4::Float4(const Float3& xyz, float w) {
  SetXYZ(xyz);
  SetW(w);
}

Float4& Float4::SetXYZ(const Float3& xyz) {
  x_ = xyz.X();
  y_ = xyz.Y();
  z_ = xyz.Z();
  return *this;
}

Float4& Float4::SetW(float w) {
  w_ = w;
  return *this;
}

Float4& Float4::operator=(const Float4& other) {
  x_ = other.x_;
  y_ = other.y_;
  z_ = other.z_;
  w_ = other.w_;
  return *this;
}

float Float4::X() const { return x_; }
float Float4::Y() const { return y_; }
float Float4::Z() const { return z_; }
float Float4::W() const { return w_; }

Float4 Float4::UnitX() { return Float4(1.0f, 0.0f, 0.0f, 0.0f); }
Float4 Float4::UnitY() { return Float4(0.0f, 1.0f, 0.0f, 0.0f); }
Float4 Float4::UnitZ() { return Float4(0.0f, 0.0f, 1.0f, 0.0f); }
Float4 Float4::UnitW() { return Float4(0.0f, 0.0f, 0.0f, 1.0f); }

Float4x4::Float4x4(const Float4& column0, const Float4& column1, const Float4& column2,
                   const Float4& column3) {
  columns[0] = column0;
  columns[1] = column1;
  columns[2] = column2;
  columns[3] = column3;
}

Float4x4 Float4x4::Translation(const Float3& t) {
  // The offset sits in the fourth column, so a point with w = 1 is moved by t and a direction with
  // w = 0 is not.
  return Float4x4(Float4::UnitX(), Float4::UnitY(), Float4::UnitZ(), Float4(t, 1.0f));
}

Float4x4 Float4x4::Scale(const Float3& s) {
  return Float4x4(Float4(s.X(), 0.0f, 0.0f, 0.0f), Float4(0.0f, s.Y(), 0.0f, 0.0f),
                  Float4(0.0f, 0.0f, s.Z(), 0.0f), Float4::UnitW());
}

namespace {

// One row of the product: each step is a separate single-precision
// operation, summed left to right.
float RowTimesVector(float m0, float m1, float m2, float m3, const Float4& v) {
  float sum = m0 * v.X();
  sum = sum + m1 * v.Y();
  sum = sum + m2 * v.Z();
  sum = sum + m3 * v.W();
  return sum;
}

}  // namespace

Float4 Float4x4::operator*(const Float4& v) const {
  const Float4* c = columns;
  // Row i takes component i of every column. For Translation(-1, -1, 0) and v = (0, 0, 0, 1), row
  // 0 is 1*0 + 0*0 + 0*0 + (-1)*1 = -1.
  return Float4(RowTimesVector(c[0].X(), c[1].X(), c[2].X(), c[3].X(), v),
                RowTimesVector(c[0].Y(), c[1].Y(), c[2].Y(), c[3].Y(), v),
                RowTimesVector(c[0].Z(), c[1].Z(), c[2].Z(), c[3].Z(), v),
                RowTimesVector(c[0].W(), c[1].W(), c[2].W(), c[3].W(), v));
}

Float4x4 Float4x4::operator*(const Float4x4& b) const {
  return Float4x4(*this * b.columns[0], *this * b.columns[1], *this * b.columns[2],
                  *this * b.columns[3]);
}

const float* Float4x4::Data() const { return reinterpret_cast<const float*>(columns); }

namespace {

float TwoDividedBy(std::int32_t divisor) {
  // The integer is rounded to float first, then widened to double for the division. A divisor of 0
  // gives infinity under IEEE arithmetic.
  const double wide = static_cast<double>(static_cast<float>(divisor));
  return static_cast<float>(2.0 / wide);
}

}  // namespace

Float4x4 FrameProjection(std::int32_t width, std::int32_t height) {
  const float sy = TwoDividedBy(height);
  const float sx = TwoDividedBy(width);
  const Float4x4 scale = Float4x4::Scale(Float3(sx, sy, 1.0f));
  const Float4x4 translation = Float4x4::Translation(Float3(-1.0f, -1.0f, 0.0f));
  // With translation on the left, scaling applies first. For width 800, x = 800 becomes 800 *
  // (2/800) = 2, then 2 - 1 = 1. x = 0 becomes 0 - 1 = -1.
  return translation * scale;
}
