// On-disk facts of Netpbm files: the magics "P1" to "P6", the header of decimal tokens with "#"
// comments, and the sample layout each magic implies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {
class TVkByteReader;
}

namespace tessaly::pxm {

constexpr int kMaxValue = 65535;    // the largest maximum sample value
constexpr int kMaxTokenChars = 32;  // longer tokens are consumed but kept only in part

// The kind of a magic "P1".."P6", 0 for anything else.
inline int MagicKind(const std::string& token) {
  if (token.size() != 2 || token[0] != 'P' || token[1] < '1' || token[1] > '6') return 0;
  return token[1] - '0';
}
inline bool IsPlain(int kind) {
  return kind >= 1 && kind <= 3;
}
inline bool IsBitmap(int kind) {
  return kind == 1 || kind == 4;
}
inline int SamplesOf(int kind) {
  return kind == 3 || kind == 6 ? 3 : 1;
}

// Header tokens: skips every character that is not a digit or an ASCII letter ("#" starts a
// comment to the end of the line, which is kept), then collects digits and letters up to the
// first other character, which is consumed.
class TTokenizer {
 public:
  TTokenizer(TVkByteReader& In, std::vector<std::string>* Comments)
      : fIn(In), fComments(Comments) {}
  // The next token, empty at the end of the data.
  std::string Next();
  // The next token as a decimal number: -1 when it is not one (or above 2^31 - 1), -2 at the end.
  int64_t NextNumber();
  // Skips white space and comments up to the next character (a P1 sample); -1 at the end.
  int NextSampleChar();

 private:
  bool SkipToToken();
  TVkByteReader& fIn;
  std::vector<std::string>* fComments;
};

struct THeader {
  int Kind = 0;       // 1..6, 0 when the magic is unknown
  std::string Magic;  // the magic token as found
  int64_t Width = -1, Height = -1, MaxValue = -1;

  // Parses the magic, the size and (except for P1 and P4) the maximum value.
  void Read(TTokenizer& t) {
    Magic = t.Next();
    Kind = MagicKind(Magic);
    MaxValue = IsBitmap(Kind) ? 1 : -1;
    Width = t.NextNumber();
    Height = t.NextNumber();
    if (MaxValue != 1) MaxValue = t.NextNumber();
  }
  // Bytes of one binary sample (P5, P6).
  int SampleBytes() const { return MaxValue > 255 ? 2 : 1; }
  // Bytes of the raster of a binary image.
  int64_t RasterBytes() const {
    if (Kind == 4) return (Width + 7) / 8 * Height;
    return Width * Height * SamplesOf(Kind) * SampleBytes();
  }
};

}  // namespace tessaly::pxm
