// CCITT bilevel decoding: modified Huffman (compression 2), Group 3 1-D and 2-D (3) and
// Group 4 (4). Rows are kept as lists of changing elements; runs that would pass the end of the
// row are cut there.
#include <cstring>
#include <vector>

#include "io/codecs/tiff/tiff_ccitt_tables.h"
#include "io/codecs/tiff/tiff_coders.h"
#include "platform/vkrowbit.h"

namespace tessaly {

namespace {

constexpr int kPeekBits = 13;  // the longest run code

struct TRunEntry {
  int16_t Run = -1;  // -1: no code starts with these bits
  uint8_t Length = 0;
};
struct TRunTables {
  TRunEntry White[1 << kPeekBits];
  TRunEntry Black[1 << kPeekBits];
  TRunEntry Mode[1 << 7];  // Run holds the TCcittMode2D
};

void Fill(TRunEntry* table, int peek, const char* bits, int value) {
  const int len = static_cast<int>(std::strlen(bits));
  int code = 0;
  for (int i = 0; i < len; ++i) code = code << 1 | (bits[i] == '1');
  const int shift = peek - len;
  for (int rest = 0; rest < (1 << shift); ++rest) {
    TRunEntry& e = table[(code << shift) | rest];
    e.Run = static_cast<int16_t>(value);
    e.Length = static_cast<uint8_t>(len);
  }
}

const TRunTables& Tables() {
  static const TRunTables* t = [] {
    static TRunTables tables;
    TRunTables* r = &tables;
    for (const auto& c : kWhiteCodes) Fill(r->White, kPeekBits, c.Bits, c.Run);
    for (const auto& c : kBlackCodes) Fill(r->Black, kPeekBits, c.Bits, c.Run);
    for (const auto& c : kExtendedCodes) {
      Fill(r->White, kPeekBits, c.Bits, c.Run);
      Fill(r->Black, kPeekBits, c.Bits, c.Run);
    }
    for (const auto& m : kModeCodes) Fill(r->Mode, 7, m.Bits, m.Mode);
    return r;
  }();
  return *t;
}

class TBitReader {
 public:
  TBitReader(const uint8_t* p, size_t n) : fP(p), fN(n) {}
  // The next `bits` bits (up to 24), zeros past the end.
  uint32_t Peek(int bits) {
    while (fHave < bits) {
      fAcc = (fAcc << 8) | (fPos < fN ? fP[fPos] : 0);
      ++fPos;
      fHave += 8;
    }
    return static_cast<uint32_t>(fAcc >> (fHave - bits)) & ((1u << bits) - 1);
  }
  void Skip(int bits) { fHave -= bits; }
  size_t ConsumedBits() const { return fPos * 8 - static_cast<size_t>(fHave); }
  bool Exhausted() const { return ConsumedBits() >= fN * 8; }
  void AlignToByte() { fHave -= fHave % 8; }

 private:
  const uint8_t* fP;
  size_t fN;
  size_t fPos = 0;
  uint64_t fAcc = 0;
  int fHave = 0;
};

class TCcittDecoder {
 public:
  TCcittDecoder(const TCcittParams& p, const uint8_t* in, size_t n)
      : fP(p), fBits(in, n), fT(Tables()) {
    fRef.assign({p.Width, p.Width});
  }
  TTiffDecodeResult Run(uint8_t* out, size_t rowBytes);

 private:
  // A whole run (make-up codes, then a terminating code) of colour black; -1 on a bad code.
  int DecodeRun(bool black);
  bool Decode1D();
  bool Decode2D();
  // Skips fill bits and an EOL when one comes next; true when an EOL was there.
  bool SkipEol();
  void Emit(int pos) {
    if (pos > fP.Width) pos = fP.Width;
    if (!fCur.empty() && pos < fCur.back()) pos = fCur.back();
    fCur.push_back(pos);
  }

  const TCcittParams& fP;
  TBitReader fBits;
  const TRunTables& fT;
  std::vector<int> fRef, fCur;
};

int TCcittDecoder::DecodeRun(bool black) {
  const TRunEntry* table = black ? fT.Black : fT.White;
  int total = 0;
  for (int guard = 0; guard < 1 << 16; ++guard) {
    const TRunEntry& e = table[fBits.Peek(kPeekBits)];
    if (e.Run < 0 || fBits.Exhausted()) return -1;
    fBits.Skip(e.Length);
    total += e.Run;
    if (total > (1 << 24)) return -1;
    if (e.Run < 64) return total;
  }
  return -1;
}

bool TCcittDecoder::Decode1D() {
  fCur.clear();
  int a0 = 0;
  bool black = false;
  while (a0 < fP.Width) {
    const int run = DecodeRun(black);
    if (run < 0) return false;
    a0 += run;
    Emit(a0);
    black = !black;
  }
  return true;
}

bool TCcittDecoder::Decode2D() {
  fCur.clear();
  const int w = fP.Width;
  int a0 = -1;
  bool black = false;
  size_t i = 0;  // index into the reference row's changes
  const size_t refEnd = fRef.size();
  while (a0 < w) {
    // b1: the first change of the reference row right of a0 whose new colour is the opposite of
    // a0's colour (changes at even indices turn black).
    i = i >= 2 ? i - 2 : 0;
    while (i < refEnd && fRef[i] <= a0 && fRef[i] < w) ++i;
    if (((i & 1) != 0) != black) ++i;
    const int b1 = i < refEnd ? fRef[i] : w;
    const int b2 = i + 1 < refEnd ? fRef[i + 1] : w;
    const TRunEntry& m = fT.Mode[fBits.Peek(7)];
    if (m.Run < 0 || fBits.Exhausted()) return false;
    fBits.Skip(m.Length);
    switch (static_cast<TCcittMode2D>(m.Run)) {
      case c2Pass:
        a0 = b2;
        break;
      case c2Horizontal: {
        const int start = a0 < 0 ? 0 : a0;
        const int r1 = DecodeRun(black);
        if (r1 < 0) return false;
        const int r2 = DecodeRun(!black);
        if (r2 < 0) return false;
        Emit(start + r1);
        Emit(start + r1 + r2);
        a0 = fCur.back();
        if (start + r1 + r2 > a0) a0 = w;  // cut at the row's end
        break;
      }
      case c2V0:
      case c2VR1:
      case c2VR2:
      case c2VR3:
      case c2VL1:
      case c2VL2:
      case c2VL3: {
        static const int kDelta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
        const int a1 = b1 + kDelta[m.Run];
        Emit(a1 < 0 ? 0 : a1);  // kept between the previous change and the row's end
        a0 = fCur.back();
        black = !black;
        break;
      }
      default:
        return false;  // uncompressed mode and invalid codes
    }
  }
  return true;
}

bool TCcittDecoder::SkipEol() {
  // An EOL is eleven zero bits and a one; fill bits add zeros before it.
  for (int guard = 0; guard < 1 << 16 && !fBits.Exhausted(); ++guard) {
    const uint32_t p = fBits.Peek(12);
    if (p == 1) {
      fBits.Skip(12);
      return true;
    }
    if (p != 0) return false;
    fBits.Skip(1);
  }
  return false;
}

TTiffDecodeResult TCcittDecoder::Run(uint8_t* out, size_t rowBytes) {
  TTiffDecodeResult r;
  const bool twoD = fP.Mode == ccittGroup4 || (fP.Mode == ccittGroup3 && (fP.T4Options & 1));
  std::memset(out, 0, rowBytes * static_cast<size_t>(fP.Rows));
  int y = 0;
  for (; y < fP.Rows; ++y) {
    bool ok;
    if (fP.Mode == ccittGroup3) {
      SkipEol();
      bool oneD = true;
      if (twoD) {
        oneD = fBits.Peek(1) == 1;
        fBits.Skip(1);
      }
      ok = oneD ? Decode1D() : Decode2D();
    } else if (fP.Mode == ccittGroup4) {
      ok = Decode2D();
    } else {
      ok = Decode1D();
      fBits.AlignToByte();
    }
    if (!ok) {
      // Damage after good rows keeps them (the rest stays white), as fax readers do.
      r.Status = y == 0 ? tdsCorrupt : tdsShort;
      break;
    }
    // Fill the black runs of the row.
    uint8_t* row = out + static_cast<size_t>(y) * rowBytes;
    for (size_t k = 0; k < fCur.size(); k += 2) {
      const int from = fCur[k];
      const int to = k + 1 < fCur.size() ? fCur[k + 1] : fP.Width;
      for (int x = from; x < to && x < fP.Width; ++x) SetRowBit(row, x, true);
    }
    fRef = fCur;
    fRef.push_back(fP.Width);
    fRef.push_back(fP.Width);
  }
  r.Produced = static_cast<size_t>(y) * rowBytes;
  return r;
}

}  // namespace

TTiffDecodeResult CcittDecode(const TCcittParams& P, const uint8_t* In, size_t InSize, uint8_t* Out,
                              size_t RowBytes) {
  if (P.Width <= 0 || P.Rows <= 0) return {};
  TCcittDecoder d(P, In, InSize);
  return d.Run(Out, RowBytes);
}

}  // namespace tessaly
