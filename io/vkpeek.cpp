/*
 * Reads at offsets counted from where the stream stood at construction, with the size taken once
 * at that moment. Value, Match and Text all go through Read, which checks the range and moves the
 * stream. Rewind and the destructor put the position back, so the stream must outlive the peeker.
 */
#include "io/vkpeek.h"

#include <cstring>
#include <vector>

#include "platform/vkstreams.h"

namespace tessaly {

TVkPeeker::TVkPeeker(TStream& Stream)
    : fStream(Stream), fStart(Stream.Position()), fSize(Stream.Size()) {}

TVkPeeker::~TVkPeeker() {
  fStream.SetPosition(fStart);
}

void TVkPeeker::Rewind() {
  fStream.SetPosition(fStart);
}

bool TVkPeeker::Read(int64_t Offset, void* Buffer, int64_t Count) {
  // Subtracting Offset, rather than adding it to Count, avoids overflow for huge values.
  if (Offset < 0 || Count < 0 || Offset > Available() || Count > Available() - Offset) return false;
  fStream.SetPosition(fStart + Offset);
  return fStream.Read(Buffer, Count) == Count;
}

bool TVkPeeker::Value(int64_t Offset, int N, bool Little, uint64_t* V) {
  uint8_t b[8];
  if (N < 1 || N > 8 || !Read(Offset, b, N)) return false;
  *V = 0;
  // Bytes 34 12 (hex) give 0x1234 when Little is set and 0x3412 otherwise.
  for (int i = 0; i < N; ++i) *V |= uint64_t(b[Little ? i : N - 1 - i]) << (8 * i);
  return true;
}

uint64_t TVkPeeker::LE(int64_t Offset, int N) {
  uint64_t v = 0;
  // For N below 8 the failure value cannot be a real one.
  return Value(Offset, N, true, &v) ? v : ~uint64_t(0);
}

uint64_t TVkPeeker::BE(int64_t Offset, int N) {
  uint64_t v = 0;
  return Value(Offset, N, false, &v) ? v : ~uint64_t(0);
}

bool TVkPeeker::Match(int64_t Offset, const uint8_t* Bytes, int64_t Count) {
  std::vector<uint8_t> b(static_cast<size_t>(Count));
  return Read(Offset, b.data(), Count) && std::memcmp(b.data(), Bytes, Count) == 0;
}

bool TVkPeeker::Match(int64_t Offset, const char* Literal) {
  return Match(Offset, reinterpret_cast<const uint8_t*>(Literal),
               static_cast<int64_t>(std::strlen(Literal)));
}

std::string TVkPeeker::Text(int64_t Offset, int N) {
  std::string s;
  // Goes byte by byte, so text cut off by the end of the stream still returns what is there.
  for (int i = 0; i < N; ++i) {
    uint8_t c;
    if (!Read(Offset + i, &c, 1) || c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

}  // namespace tessaly
