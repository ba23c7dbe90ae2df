// Rounding helpers shared by the whole engine: Round halves to even, Trunc cuts toward zero.
#pragma once

#include <cmath>
#include <cstdint>

namespace tessaly {

// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
inline int64_t Round(long double v) {
  return static_cast<int64_t>(std::nearbyintl(v));
}
inline int64_t Round(double v) {
  return static_cast<int64_t>(std::nearbyint(v));
}
inline int64_t Round(float v) {
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(v)));
}

// Round for |v| < 2^51 without a library call, for inner loops: adding and removing 1.5 * 2^52
// leaves the nearest integer under the default rounding mode (halves to even, as Round).
inline int64_t RoundFast(double v) {
  constexpr double kShift = 6755399441055744.0;
  return static_cast<int64_t>((v + kShift) - kShift);
}

// Integer part, toward zero.
inline int64_t Trunc(long double v) {
  return static_cast<int64_t>(v);
}
inline int64_t Trunc(double v) {
  return static_cast<int64_t>(v);
}
inline int64_t Trunc(float v) {
  return static_cast<int64_t>(v);
}

// A * B / C in 64 bits, rounded to nearest with halves away from zero (the Windows MulDiv);
// -1 when C is 0 or the result leaves the int32 range.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * b;
  const int64_t q = ((p < 0) != (c < 0) ? p - c / 2 : p + c / 2) / c;
  return q < INT32_MIN || q > INT32_MAX ? -1 : static_cast<int32_t>(q);
}

// Fractional part with the sign of v.
inline double Frac(double v) {
  return v - static_cast<double>(Trunc(v));
}

}  // namespace tessaly
