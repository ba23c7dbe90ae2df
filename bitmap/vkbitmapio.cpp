// TVkBitmap's file and stream methods: each goes through an I/O component bound to this bitmap
// for the call, which reads and writes the bitmap's own TIOParams.
#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "platform/vkstreams.h"

namespace tessaly {

namespace {

// Runs op on a component bound to bitmap, exchanging the parameters with params when given.
template <typename Op>
bool WithIO(TVkBitmap& bitmap, TIOParams* params, Op op) {
  TIOParams& own = bitmap.Params();
  if (params != nullptr) own = *params;
  TVarnokeIO io(&bitmap);
  op(io);
  if (params != nullptr) *params = own;
  return !io.Aborting();
}

}  // namespace

TIOParams& TVkBitmap::Params() {
  if (!fIOParams) fIOParams = {new TIOParams, [](TIOParams* p) { delete p; }};
  return *fIOParams;
}

void TVkBitmap::CopyParamsFrom(const TVkBitmap& Source) {
  if (Source.fIOParams) Params() = *Source.fIOParams;
}

bool TVkBitmap::LoadFromFile(const std::string& FileName, bool bCheckUnknown) {
  return WithIO(*this, nullptr, [&](TVarnokeIO& io) { io.LoadFromFile(FileName, bCheckUnknown); });
}

bool TVkBitmap::LoadFromStream(TStream& Stream, int FileType) {
  return WithIO(*this, nullptr, [&](TVarnokeIO& io) { io.LoadFromStream(Stream, FileType); });
}

bool TVkBitmap::LoadFromBuffer(const void* Buffer, int64_t BufferSize, int FileType) {
  TBufferStream stream(Buffer, BufferSize);
  return LoadFromStream(stream, FileType);
}

bool TVkBitmap::Read(const std::string& FileName, TIOParams* IOParams) {
  return WithIO(*this, IOParams, [&](TVarnokeIO& io) { io.LoadFromFile(FileName, true); });
}

bool TVkBitmap::Read(TStream& Stream, int FileType, TIOParams* IOParams) {
  return WithIO(*this, IOParams, [&](TVarnokeIO& io) { io.LoadFromStream(Stream, FileType); });
}

bool TVkBitmap::SaveToFile(const std::string& FileName, int FileType) {
  return WithIO(*this, nullptr, [&](TVarnokeIO& io) { io.SaveToFile(FileName, FileType); });
}

bool TVkBitmap::SaveToStream(TStream& Stream, int FileType) {
  return WithIO(*this, nullptr, [&](TVarnokeIO& io) { io.SaveToStream(Stream, FileType); });
}

bool TVkBitmap::Write(const std::string& FileName, TIOParams* IOParams) {
  return WithIO(*this, IOParams, [&](TVarnokeIO& io) { io.SaveToFile(FileName); });
}

bool TVkBitmap::Write(TStream& Stream, int FileType, TIOParams* IOParams) {
  return WithIO(*this, IOParams, [&](TVarnokeIO& io) { io.SaveToStream(Stream, FileType); });
}

}  // namespace tessaly
