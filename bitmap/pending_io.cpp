// Placeholders for reading and writing files through the bitmap, until they are built.
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

namespace {
// The unnamed namespace gives this helper internal linkage, so other source files can define their
// own NotYet without a clash at link time.
[[noreturn]] void NotYet(const char* name) {
  throw EVkException(std::string(name) + " is not available yet");
}
}  // namespace

// The parameters are left unnamed because nothing reads them: the call throws before a file is
// opened or a stream position moves, and the bitmap stays as it was.
bool TVkBitmap::LoadFromFile(const std::string&, bool) { NotYet("LoadFromFile"); }
bool TVkBitmap::LoadFromStream(TStream&, int) { NotYet("LoadFromStream"); }
bool TVkBitmap::LoadFromBuffer(const void*, int64_t, int) { NotYet("LoadFromBuffer"); }
bool TVkBitmap::Read(const std::string&, TIOParams*) { NotYet("Read"); }
bool TVkBitmap::Read(TStream&, int, TIOParams*) { NotYet("Read"); }
bool TVkBitmap::SaveToFile(const std::string&, int) { NotYet("SaveToFile"); }
bool TVkBitmap::SaveToStream(TStream&, int) { NotYet("SaveToStream"); }
bool TVkBitmap::Write(const std::string&, TIOParams*) { NotYet("Write"); }
bool TVkBitmap::Write(TStream&, int, TIOParams*) { NotYet("Write"); }
TIOParams& TVkBitmap::Params() { NotYet("Params"); }
void TVkBitmap::CopyParamsFrom(const TVkBitmap&) { NotYet("CopyParamsFrom"); }

}  // namespace tessaly
