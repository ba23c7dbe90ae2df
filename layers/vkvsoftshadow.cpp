// TVkVSoftShadow offsets and their polar form, and the layer font's point size.
#include <cmath>
#include <numbers>

#include "layers/vkxLayers.h"
#include "platform/vkrounding.h"

namespace tessaly {

namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;
}

int32_t TVkVSoftShadow::OffsetX() const {
  return static_cast<int32_t>(Round(fOffsetX));
}
int32_t TVkVSoftShadow::OffsetY() const {
  return static_cast<int32_t>(Round(fOffsetY));
}

void TVkVSoftShadow::SetByAngleAndDist(double Angle, double Distance) {
  fOffsetX = std::cos(-Angle * kDegToRad) * Distance;
  fOffsetY = Distance * std::sin(-Angle * kDegToRad);
}

void TVkVSoftShadow::GetAngleAndDist(double& Angle, double& Distance) const {
  // A vertical offset has no finite slope: its arctangent is +-90 degrees. No offset at all
  // has no direction: angle and distance 0.
  double a;
  if (fOffsetX != 0)
    a = std::atan(fOffsetY / fOffsetX);
  else
    a = fOffsetY > 0 ? std::numbers::pi / 2 : fOffsetY < 0 ? -std::numbers::pi / 2 : 0;
  double deg = a / kDegToRad;
  if (fOffsetX < 0)
    deg += 180;
  else if (fOffsetX > 0 && fOffsetY < 0)
    deg += 360;
  Angle = -deg;
  // A leftward offset (angle 180) has a positive distance too, so that the pair round-trips.
  Distance = a == 0 ? std::fabs(fOffsetX) : std::fabs(fOffsetY / std::sin(a));
}

int32_t TVkLayerFont::Size() const {
  return static_cast<int32_t>(Round(std::fabs(static_cast<double>(Height)) * 72.0 / 96.0));
}

void TVkLayerFont::SetSize(int32_t points) {
  Height = -static_cast<int32_t>(Round(points * 96.0 / 72.0));
}

}  // namespace tessaly
