// BMP run-length encoders (the decoder lives with the other row decoders in bmp_dib.cpp).
#include "io/codecs/bmp/bmp_rle.h"

#include <algorithm>

namespace tessaly::bmp {

namespace {

// A length is stored in a single byte, so 255 is the longest run or stretch that one code can
// describe.
constexpr int kMaxRun = 255;

// The scan shared by both forms: runs of equal neighbours, and literal stretches between them
// handed to flush in chunks of at most 255.
template <class Run, class Literal>
void Scan(const uint8_t* idx, int n, Run run, Literal literal) {
  int lit = 0;  // start of the pending literal stretch
  // Passes on [lit, end) and leaves lit at end, so no index is handed out twice; with nothing
  // pending it does nothing.
  auto flush = [&](int end) {
    while (lit < end) {
      const int len = std::min(kMaxRun, end - lit);
      literal(idx + lit, len);
      lit += len;
    }
  };
  int i = 0;
  while (i < n) {
    // Two equal neighbours are enough to end a literal stretch: 7 7 7 1 2 gives run(7, 3), then
    // literal(1 2).
    if (i + 1 < n && idx[i] == idx[i + 1]) {
      // The pending literals come before this run in the row, so they must go out first.
      flush(i);
      int len = 1;
      while (i + len < n && len < kMaxRun && idx[i + len] == idx[i]) ++len;
      run(idx[i], len);
      i += len;
      lit = i;
    } else {
      ++i;
      if (i - lit == kMaxRun) flush(i);
    }
  }
  flush(n);
}

void EndOfLine(std::vector<uint8_t>& out) {
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

void EncodeRle8Row(const uint8_t* Indices, int Count, std::vector<uint8_t>& Out) {
  Scan(
      Indices, Count,
      [&](uint8_t v, int len) {
        Out.insert(Out.end(), {uint8_t(len), v});
      },
      [&](const uint8_t* p, int len) {
        // After a 0 byte, the values 0, 1 and 2 are escape codes (end of line, end of bitmap,
        // delta), so an absolute run needs at least 3 indices.
        if (len < 3) {
          for (int k = 0; k < len; ++k) Out.insert(Out.end(), {uint8_t(1), p[k]});
          return;
        }
        Out.insert(Out.end(), {uint8_t(0), uint8_t(len)});
        Out.insert(Out.end(), p, p + len);
        // Absolute runs are padded to an even number of bytes; the length byte does not count the
        // padding.
        if (len & 1) Out.push_back(0);
      });
  EndOfLine(Out);
}

void EncodeRle4Row(const uint8_t* Indices, int Count, std::vector<uint8_t>& Out) {
  Scan(
      Indices, Count,
      [&](uint8_t v, int len) {
        // A decoder alternates between the two nibbles, so a run of one colour carries it in both.
        Out.insert(Out.end(), {uint8_t(len), uint8_t((v & 0x0F) * 16 + (v & 0x0F))});
      },
      [&](const uint8_t* p, int len) {
        if (len == 1) {
          Out.insert(Out.end(), {uint8_t(1), uint8_t((p[0] & 0x0F) * 16)});
          return;
        }
        if (len == 2) {
          Out.insert(Out.end(), {uint8_t(2), uint8_t((p[0] & 0x0F) * 16 + (p[1] & 0x0F))});
          return;
        }
        Out.insert(Out.end(), {uint8_t(0), uint8_t(len)});
        // Five indices fill 3 bytes, the last low nibble being 0, and a pad byte makes 4.
        const int bytes = (len + 1) / 2;
        for (int k = 0; k < bytes; ++k) {
          const uint8_t hi = p[2 * k] & 0x0F;
          const uint8_t lo = 2 * k + 1 < len ? p[2 * k + 1] & 0x0F : 0;
          Out.push_back(uint8_t(hi * 16 + lo));
        }
        if (bytes & 1) Out.push_back(0);
      });
  EndOfLine(Out);
}

}  // namespace tessaly::bmp
