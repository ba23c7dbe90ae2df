// Placeholders for pixel format conversion and the colour primitives, until they are built.
#include "bitmap/vkcolorconv.h"
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

namespace {
[[noreturn]] void NotYet(const char* name) {
  throw EVkException(std::string(name) + " is not available yet");
}
}  // namespace

void TVkBitmap::SetPixelFormat(TVkPixelFormat) { NotYet("SetPixelFormat"); }
void TVkBitmap::CopyAndConvertFormat(TVkBitmap&) { NotYet("CopyAndConvertFormat"); }

TRGB TColor2TRGB(TColor) { NotYet("TColor2TRGB"); }
TColor TRGB2TColor(const TRGB&) { NotYet("TRGB2TColor"); }
TRGBA TColor2TRGBA(TColor) { NotYet("TColor2TRGBA"); }
TCMYK RGB2CMYK(const TRGB&) { NotYet("RGB2CMYK"); }
TRGB CMYK2RGB(const TCMYK&) { NotYet("CMYK2RGB"); }
TCIELab RGB2CIELab(const TRGB&) { NotYet("RGB2CIELab"); }
TRGB CIELab2RGB(const TCIELab&) { NotYet("CIELab2RGB"); }

}  // namespace tessaly
