/*
 * Decodes and encodes three run-length codings. Each decoder loops until Dest is full, first
 * spending what fLeft still owes and reading a new marker or header only when that is 0. A decoder
 * object therefore belongs to one run of data and has to be kept between calls, with the reader
 * continuing where it stopped. The encoders keep nothing between calls, so their runs end with the
 * bytes given to one call.
 */
#include "io/codecs/common/vkrunlength.h"

#include <algorithm>
#include <cstring>

#include "io/codecs/common/vkbytereader.h"

namespace tessaly {

namespace {

// Copies of one unit side by side.
void FillUnits(uint8_t* dest, const uint8_t* unit, int unitBytes, size_t count) {
  switch (unitBytes) {
    case 1:
      std::memset(dest, unit[0], count);
      return;
    case 3:
      for (size_t i = 0; i < count; ++i, dest += 3) {
        dest[0] = unit[0];
        dest[1] = unit[1];
        dest[2] = unit[2];
      }
      return;
    default:
      for (size_t i = 0; i < count; ++i, dest += unitBytes) std::memcpy(dest, unit, unitBytes);
  }
}

}  // namespace

bool TVkMarkerRunDecoder::Decode(TVkByteReader& In, uint8_t* Dest, size_t Count) {
  size_t done = 0;
  while (done < Count) {
    if (fLeft > 0) {
      const size_t n = std::min(fLeft, Count - done);
      std::memset(Dest + done, fValue, n);
      done += n;
      fLeft -= n;
      continue;
    }
    // Walk the reader's buffer in place; a marker whose value lies in the next buffer is taken
    // byte-wise.
    size_t avail;
    const uint8_t* p = In.Buffered(avail);
    if (p == nullptr) break;
    size_t i = 0;
    while (i < avail && done < Count && fLeft == 0) {
      const uint8_t b = p[i];
      if (b < 0xC0) {
        Dest[done++] = b;
        ++i;
        continue;
      }
      // The value is not in this buffer; i stays on the marker so that the splitMarker test below
      // finds it.
      if (i + 1 == avail) break;
      fValue = p[i + 1];
      fLeft = static_cast<size_t>(b & 0x3F);  // a count of 0 repeats nothing
      i += 2;
      if (Count - done >= 64) {
        // Room for any run: one fixed-size fill (inline stores) instead of a call per run; the
        // bytes past the run are written over next.
        std::memset(Dest + done, fValue, 64);
        // done moves by the run alone, at most 63. A run of 5 leaves 59 surplus bytes, which later
        // output replaces or, if the data ends, the closing zero fill.
        done += fLeft;
        fLeft = 0;
        continue;
      }
      // The run may pass the end of Dest: with 10 bytes wanted and a run of 30, 10 are written and
      // fLeft keeps 20 for the next call.
      const size_t n = std::min(fLeft, Count - done);
      std::memset(Dest + done, fValue, n);
      done += n;
      fLeft -= n;
    }
    // Testing i + 1 == avail first keeps p[i] inside the buffer. A marker reached when Dest is
    // already full is not consumed and waits for the next call.
    const bool splitMarker = i + 1 == avail && done < Count && fLeft == 0 && p[i] >= 0xC0;
    const uint8_t marker = splitMarker ? p[i] : 0;
    In.Consume(i + (splitMarker ? 1 : 0));
    if (splitMarker) {
      const int v = In.Next();
      if (v < 0) break;
      fValue = static_cast<uint8_t>(v);
      fLeft = static_cast<size_t>(marker & 0x3F);
    }
  }
  if (done == Count) return true;
  std::memset(Dest + done, 0, Count - done);
  return false;
}

void EncodeMarkerRuns(TVkByteWriter& Out, const uint8_t* Src, size_t Count) {
  size_t i = 0;
  while (i < Count) {
    const uint8_t v = Src[i];
    size_t run = 1;
    while (i + run < Count && run < 63 && Src[i + run] == v) ++run;
    // A lone byte of 192 or more needs a marker, or the decoder would take it for one. A hundred
    // equal bytes v become 0xFF v and 0xE5 v, runs of 63 and 37.
    if (run > 1 || v >= 0xC0) {
      Out.Put(static_cast<uint8_t>(0xC0 | run));
      Out.Put(v);
    } else {
      Out.Put(v);
    }
    i += run;
  }
}

bool TVkPacketRunDecoder::Decode(TVkByteReader& In, uint8_t* Dest, size_t Count) {
  size_t done = 0;
  while (done < Count) {
    if (fLeft == 0) {
      const int h = In.Next();
      if (h < 0) break;
      fRun = (h & 0x80) != 0;
      // 0x83 starts a run of 4 units, 0x03 a raw packet of 4. fLeft counts units, not bytes.
      fLeft = static_cast<size_t>(h & 0x7F) + 1;
      if (fRun) {
        const uint8_t* v = In.Take(fUnit);
        if (v == nullptr) {
          fLeft = 0;
          break;
        }
        std::memcpy(fValue, v, fUnit);
      }
    }
    const size_t n = std::min(fLeft, Count - done);
    uint8_t* at = Dest + done * fUnit;
    if (fRun) {
      FillUnits(at, fValue, fUnit, n);
    } else {
      const size_t bytes = n * fUnit;
      const size_t got = In.Read(at, bytes);
      if (got < bytes) {
        // Keeps the bytes that did arrive, which the closing fill would erase as it starts at
        // done. With 3-byte units, Count 10, done 4 and 5 bytes read, 18 - 5 = 13 bytes are
        // cleared.
        std::memset(at + got, 0, (Count - done) * fUnit - got);
        fLeft = 0;
        return false;
      }
    }
    done += n;
    fLeft -= n;
  }
  if (done == Count) return true;
  std::memset(Dest + done * fUnit, 0, (Count - done) * fUnit);
  return false;
}

void EncodePacketRuns(TVkByteWriter& Out, const uint8_t* Src, size_t Count, int UnitBytes) {
  const size_t u = static_cast<size_t>(UnitBytes);
  auto same = [&](size_t a, size_t b) { return std::memcmp(Src + a * u, Src + b * u, u) == 0; };
  size_t i = 0;
  while (i < Count) {
    size_t run = 1;
    while (i + run < Count && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      Out.Put(static_cast<uint8_t>(0x80 | (run - 1)));
      Out.Put(Src + i * u, u);
      i += run;
      continue;
    }
    // A raw packet up to the next pair of equal units.
    size_t raw = 1;
    // For units A B C C, raw stops at 2 because the pair C C follows; A B go out raw and the next
    // round writes C as a run.
    while (i + raw < Count && raw < 128 && !(i + raw + 1 < Count && same(i + raw, i + raw + 1)))
      ++raw;
    Out.Put(static_cast<uint8_t>(raw - 1));
    Out.Put(Src + i * u, raw * u);
    i += raw;
  }
}

bool TVkPackBitsDecoder::Decode(TVkByteReader& In, uint8_t* Dest, size_t Count) {
  size_t done = 0;
  while (done < Count) {
    if (fLeft == 0) {
      const int h = In.Next();
      if (h < 0) break;
      const auto n = static_cast<int8_t>(h);
      if (n == -128) continue;
      fRun = n < 0;
      // 0xFE is -2 and repeats its value 3 times; 0x02 copies 3 bytes.
      fLeft = fRun ? static_cast<size_t>(1 - n) : static_cast<size_t>(n) + 1;
      if (fRun) {
        const int v = In.Next();
        if (v < 0) {
          fLeft = 0;
          break;
        }
        fValue = static_cast<uint8_t>(v);
      }
    }
    const size_t n = std::min(fLeft, Count - done);
    if (fRun) {
      std::memset(Dest + done, fValue, n);
    } else if (In.Read(Dest + done, n) < n) {
      // done has not moved, so the closing fill also clears what this short read delivered.
      fLeft = 0;
      break;
    }
    done += n;
    fLeft -= n;
  }
  if (done == Count) return true;
  std::memset(Dest + done, 0, Count - done);
  return false;
}

void EncodePackBits(TVkByteWriter& Out, const uint8_t* Src, size_t Count) {
  size_t i = 0;
  while (i < Count) {
    size_t run = 1;
    while (i + run < Count && run < 128 && Src[i + run] == Src[i]) ++run;
    if (run >= 2) {
      // A run of 3 gives -2, stored as 0xFE. The limit of 128 gives -127, so the skipped header
      // -128 is never written.
      Out.Put(static_cast<uint8_t>(1 - static_cast<int>(run)));
      Out.Put(Src[i]);
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < Count && raw < 128 &&
           !(i + raw + 1 < Count && Src[i + raw] == Src[i + raw + 1]))
      ++raw;
    Out.Put(static_cast<uint8_t>(raw - 1));
    Out.Put(Src + i, raw);
    i += raw;
  }
}

}  // namespace tessaly
