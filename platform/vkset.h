// A small set of enumeration values, the engine's form of a Pascal "set of".
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tessaly {

// Bits is the storage type; enumeration ordinals must be below its width.
template <typename E, typename Bits = uint32_t>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }
  static constexpr TSet FromBits(Bits bits) {
    TSet s;
    s.fBits = bits;
    return s;
  }

  constexpr bool Contains(E v) const { return (fBits >> static_cast<unsigned>(v)) & 1u; }
  constexpr TSet& Include(E v) {
    fBits |= static_cast<Bits>(Bits(1) << static_cast<unsigned>(v));
    return *this;
  }
  constexpr TSet& Exclude(E v) {
    fBits &= static_cast<Bits>(~(Bits(1) << static_cast<unsigned>(v)));
    return *this;
  }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr Bits ToBits() const { return fBits; }

  constexpr TSet operator+(TSet o) const { return FromBits(fBits | o.fBits); }
  constexpr TSet operator-(TSet o) const { return FromBits(fBits & ~o.fBits); }
  constexpr TSet operator*(TSet o) const { return FromBits(fBits & o.fBits); }
  constexpr bool operator==(const TSet&) const = default;

 private:
  Bits fBits = 0;
};

}  // namespace tessaly
