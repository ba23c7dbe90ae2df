// PackBits, the Macintosh run-length coding of compression 32773.
#include <cstring>

#include "io/codecs/tiff/tiff_coders.h"

namespace tessaly {

TTiffDecodeResult PackBitsDecode(const uint8_t* In, size_t InSize, uint8_t* Out, size_t Expected) {
  TTiffDecodeResult r;
  size_t in = 0, out = 0;
  while (out < Expected && in < InSize) {
    const int n = static_cast<int8_t>(In[in++]);
    if (n >= 0) {
      size_t len = static_cast<size_t>(n) + 1;
      // A literal cut by the end of the data or of the output keeps what is there.
      if (len > InSize - in) len = InSize - in;
      if (len > Expected - out) len = Expected - out;
      std::memcpy(Out + out, In + in, len);
      in += static_cast<size_t>(n) + 1;
      out += len;
    } else if (n != -128) {
      if (in >= InSize) break;
      size_t len = static_cast<size_t>(1 - n);
      if (len > Expected - out) len = Expected - out;
      std::memset(Out + out, In[in++], len);
      out += len;
    }
  }
  if (out < Expected) {
    std::memset(Out + out, 0, Expected - out);
    r.Status = tdsShort;
  }
  r.Produced = out;
  return r;
}

void PackBitsEncodeRow(const uint8_t* Row, size_t Size, std::vector<uint8_t>& Out) {
  size_t i = 0;
  while (i < Size) {
    // A run of 3 or more equal bytes is worth a repeat code; shorter ones go into literals.
    size_t run = 1;
    while (i + run < Size && run < 128 && Row[i + run] == Row[i]) ++run;
    if (run >= 3 || (run == 2 && i + run == Size)) {
      Out.push_back(static_cast<uint8_t>(257 - run));
      Out.push_back(Row[i]);
      i += run;
      continue;
    }
    size_t start = i, len = 0;
    while (i < Size && len < 128) {
      if (i + 2 < Size && Row[i] == Row[i + 1] && Row[i] == Row[i + 2]) break;
      ++i;
      ++len;
    }
    Out.push_back(static_cast<uint8_t>(len - 1));
    Out.insert(Out.end(), Row + start, Row + start + len);
  }
}

}  // namespace tessaly
