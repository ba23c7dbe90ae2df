// A colour profile attached to a bitmap; only its presence, assignment and clearing matter to
// the container, the colour conversions read its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

class TVkICC {
 public:
  bool IsValid() const { return fIsSRGB || !fRaw.empty(); }
  bool IsSRGB() const { return fIsSRGB; }
  void Clear() {
    fRaw.clear();
    fIsSRGB = false;
  }
  // The built-in sRGB profile.
  void AssignSRGB() {
    fRaw.clear();
    fIsSRGB = true;
  }
  void LoadFromBuffer(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    fRaw.assign(p, p + size);
    fIsSRGB = false;
  }
  const std::vector<uint8_t>& Raw() const { return fRaw; }
  bool operator==(const TVkICC&) const = default;

 private:
  std::vector<uint8_t> fRaw;
  bool fIsSRGB = false;
};

}  // namespace tessaly
