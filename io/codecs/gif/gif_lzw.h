// The variable-length LZW of GIF image data: codes packed least significant bit first, a clear
// and an end code after the literals, the table growing to 12-bit codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::gif {

enum TLzwResult : uint8_t {
  lzwDone,       // the end code, or every pixel written
  lzwDataEnded,  // the data ran out first (the rest of the pixels stay 0)
  lzwBadCode,    // a code beyond the next free code
};

struct TLzwOutcome {
  TLzwResult result = lzwDone;
  int64_t pixels = 0;             // pixels written
  int badCode = 0, nextFree = 0;  // for lzwBadCode
};

// Decodes Data (the gathered sub-blocks) with minimum code size MinCodeSize (1..11) into Out,
// which holds Count pixels in data order. Pixels beyond Count are dropped.
TLzwOutcome LzwDecode(const uint8_t* Data, size_t Size, int MinCodeSize, uint8_t* Out,
                      int64_t Count);

// The hash-table encoder of the compress family. The caller hands pixels in the order they are
// stored (rows, or the interlace passes) through Add and calls Finish once; the codes, packed
// least significant bit first, accumulate in Bytes().
class TLzwEncoder {
 public:
  explicit TLzwEncoder(int MinCodeSize);
  void Add(const uint8_t* Pixels, size_t Count);
  void Finish();
  const std::vector<uint8_t>& Bytes() const { return fOut; }

 private:
  void Output(int code);
  void ClearTable();

  static constexpr int kHashSize = 5003;  // a prime about 20 % above the 4096 codes
  int32_t fHashKeys[kHashSize];
  uint16_t fHashCodes[kHashSize];
  int fInitBits, fBits, fMaxCode, fClear, fEnd, fFree;
  bool fClearFlag = false, fStarted = false;
  int fPrefix = 0;
  uint64_t fAccum = 0;
  int fAccumBits = 0;
  std::vector<uint8_t> fOut;
};

}  // namespace tessaly::gif
