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

// Fractional part with the sign of v.
inline double Frac(double v) {
  return v - static_cast<double>(Trunc(v));
}

}  // namespace tessaly
