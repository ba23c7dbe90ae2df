// CCITT bilevel coding for the writer: modified Huffman, Group 3 1-D and 2-D (one 1-D row, then
// 2-D rows with K = 4) and Group 4.
#include <cstring>
#include <vector>

#include "io/codecs/tiff/tiff_ccitt_tables.h"
#include "io/codecs/tiff/tiff_coders.h"
#include "io/codecs/tiff/tiff_facts.h"
#include "platform/vkrowbit.h"

namespace tessaly {

namespace {

// Turns packed bilevel rows into CCITT codes. CcittEncode reduces each row to its changing
// elements, codes them with Encode1D or Encode2D, and keeps them as the reference for the next
// row. Both coders send their codes through one TBitWriter, which appends whole bytes to the
// output, so the strip must end with Align.
constexpr int kG3K = 4;  // rows per 1-D row in Group 3 2-D

// Collects bits high bit first. A byte reaches fOut only when its eighth bit arrives, so
// unfinished bits are lost unless Align pads them with zeros.
class TBitWriter {
 public:
  explicit TBitWriter(std::vector<uint8_t>& out) : fOut(out) {}
  void Put(const char* bits) {
    for (const char* p = bits; *p; ++p) Bit(*p == '1');
  }
  void Bit(bool b) {
    fAcc = static_cast<uint8_t>(fAcc << 1 | (b ? 1 : 0));
    if (++fHave == 8) Flush();
  }
  void Align() {
    while (fHave != 0) Bit(false);
  }

 private:
  void Flush() {
    fOut.push_back(fAcc);
    fAcc = 0;
    fHave = 0;
  }
  std::vector<uint8_t>& fOut;
  uint8_t fAcc = 0;
  int fHave = 0;
};

void PutRun(TBitWriter& w, int run, bool black) {
  const TCcittCode* codes = black ? kBlackCodes : kWhiteCodes;
  // Leaves at most 2623, so the make-up code below stays within the table. A run of 3000 becomes
  // 2560 + 440, then 384 + 56.
  while (run >= 2560 + 64) {
    w.Put(kExtendedCodes[12].Bits);  // 2560
    run -= 2560;
  }
  if (run >= 64) {
    const int make = run / 64 * 64;
    if (make >= 1792)
      w.Put(kExtendedCodes[(make - 1792) / 64].Bits);
    else
      w.Put(codes[63 + make / 64].Bits);
    run -= make;
  }
  // Written even for 0, because a terminating code ends every run: 64 is one make-up code and then
  // codes[0].
  w.Put(codes[run].Bits);
}

// Changing elements of a row of packed bits (1 = black): positions where the colour changes,
// starting from white, then Width twice.
void Changes(const uint8_t* row, int width, std::vector<int>& out) {
  out.clear();
  bool black = false;
  for (int x = 0; x < width; ++x) {
    const bool b = RowBit(row, x);
    if (b != black) {
      out.push_back(x);
      black = b;
    }
  }
  out.push_back(width);
  out.push_back(width);
}

// The first change of `c` right of a0 whose new colour is the opposite of `black`.
int NextChange(const std::vector<int>& c, int a0, bool black, size_t& i) {
  // i carries over between calls to save searching from the start; stepping back two allows for a
  // change of colour. Even indices turn black, so the parity test picks the right kind. For 2, 5,
  // 8, 8 with a0 = 2 and black, the answer is 5.
  i = i >= 2 ? i - 2 : 0;
  while (i + 2 < c.size() && c[i] <= a0) ++i;
  if (((i & 1) != 0) != black) ++i;
  return i < c.size() ? c[i] : c.back();
}

void Encode1D(TBitWriter& w, const std::vector<int>& cur, int width) {
  int a0 = 0;
  bool black = false;
  // Runs start with white, so a row whose first pixel is black opens with a white run of 0.
  for (size_t i = 0; a0 < width; ++i) {
    const int a1 = cur[i];
    PutRun(w, a1 - a0, black);
    a0 = a1;
    black = !black;
  }
}

void Encode2D(TBitWriter& w, const std::vector<int>& cur, const std::vector<int>& ref, int width) {
  // Before the first pixel, so that a change at column 0 still counts as right of a0.
  int a0 = -1;
  bool black = false;
  size_t ia = 0, ib = 0;
  while (a0 < width) {
    const int a1 = NextChange(cur, a0, black, ia);
    const int b1 = NextChange(ref, a0, black, ib);
    const int b2 = ib + 1 < ref.size() ? ref[ib + 1] : width;
    if (b2 < a1) {
      w.Put("0001");
      // Pass mode: the colour stays as it is, as no change of cur was coded.
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      static const char* kV[] = {"0000010", "000010", "010", "1", "011", "000011", "0000011"};
      w.Put(kV[a1 - b1 + 3]);
      a0 = a1;
      black = !black;
    } else {
      // Two runs are coded, so the colour is the same again afterwards. Row 2, 5, 8, 8 against a
      // white reference gives white 2, black 3.
      const int a2 = ia + 1 < cur.size() ? cur[ia + 1] : width;
      const int start = a0 < 0 ? 0 : a0;
      w.Put("001");
      PutRun(w, a1 - start, black);
      PutRun(w, a2 - a1, !black);
      a0 = a2;
    }
  }
}

}  // namespace

void CcittEncode(const TCcittParams& P, const uint8_t* In, size_t RowBytes,
                 std::vector<uint8_t>& Out) {
  TBitWriter w(Out);
  std::vector<int> cur, ref;
  // The first row is coded against an imaginary white row.
  ref.assign({P.Width, P.Width});
  const bool g3two = P.Mode == ccittGroup3 && (P.T4Options & kT4Options2D);
  for (int y = 0; y < P.Rows; ++y) {
    Changes(In + static_cast<size_t>(y) * RowBytes, P.Width, cur);
    switch (P.Mode) {
      case ccittModifiedHuffman:
        Encode1D(w, cur, P.Width);
        w.Align();
        break;
      case ccittGroup3: {
        w.Put("000000000001");
        const bool oneD = !g3two || y % kG3K == 0;
        // This tag bit tells the decoder how the row is coded; with K = 4, rows 0, 4 and 8 are
        // 1-D.
        if (g3two) w.Bit(oneD);
        if (oneD)
          Encode1D(w, cur, P.Width);
        else
          Encode2D(w, cur, ref, P.Width);
        break;
      }
      case ccittGroup4:
        Encode2D(w, cur, ref, P.Width);
        break;
    }
    ref.swap(cur);
  }
  if (P.Mode == ccittGroup4) {
    w.Put("000000000001");
    w.Put("000000000001");
  }
  w.Align();
}

}  // namespace tessaly
