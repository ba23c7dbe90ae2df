// TVkBitmap's file and stream methods, and its import of framework graphics (an icon goes
// through the ICO reader): each goes through an I/O component bound to this bitmap for the
// call, which reads and writes the bitmap's own TIOParams. They are members of the bitmap
// defined here, in the components layer, because they need the I/O component.
#include <algorithm>

#include "bitmap/vkglobals.h"
#include "bitmap/vkxBitmaps.h"
#include "io/varnokeio.h"
#include "platform/vkcanvas.h"
#include "platform/vkgraphics.h"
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

TVkBitmap::TVkBitmap(const void* Buffer, int64_t BufferSize, int Format) : TVkBitmap() {
  LoadFromBuffer(Buffer, BufferSize, Format);
  fModified = false;
}

TVkBitmap::TVkBitmap(const std::string& FileName, TIOParams* IOParams) : TVkBitmap() {
  Read(FileName, IOParams);
  fModified = false;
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

TVkBitmap::TVkBitmap(const TBitmap& image) : TVkBitmap() {
  Assign(image);
}

TVkBitmap::TVkBitmap(const TBitmap& image, const TRect& rect) : TVkBitmap() {
  TVkBitmap whole(image);
  if (Allocate(std::max(rect.Width(), 0), std::max(rect.Height(), 0), whole.PixelFormat()))
    whole.CopyRectTo(*this, rect.Left, rect.Top, 0, 0, rect.Width(), rect.Height(), false);
  fModified = false;
}

void TVkBitmap::Assign(const TBitmap& Source) {
  AssignEx(static_cast<const TGraphic*>(&Source), true);
}

void TVkBitmap::AssignEx(const TPicture* Source, bool AssignParams) {
  if (!Source) return;
  AssignEx(Source->Graphic(), AssignParams);
}

// A framework graphic other than a bitmap is an icon (read by the ICO codec) or is drawn.
void TVkBitmap::AssignEx(const TGraphic* Source, bool /*AssignParams*/) {
  if (!Source) return;
  const bool native = NativePixelFormatFlag();
  if (const auto* bmp = dynamic_cast<const TBitmap*>(Source)) {
    CopyFromTBitmap(*bmp, !native);
    return;
  }
  if (const auto* icon = dynamic_cast<const TIcon*>(Source)) {
    // Through the ICO reader, whose transparency mask becomes the alpha channel.
    TMemoryStream ms;
    icon->SaveToStream(ms);
    ms.SetPosition(0);
    if (!LoadFromStream(ms, ftICO)) throw EVkException("Cannot read the icon");
    return;
  }
  // Any other graphic is drawn onto a 32-bit bitmap first filled with the colour none.
  const int w = Source->Width(), h = Source->Height();
  TBitmap surface;
  surface.SetPixelFormat(pf32bit);
  surface.SetSize(w, h);
  surface.Canvas().Brush().SetColor(clNone);
  surface.Canvas().Brush().SetStyle(bsSolid);
  surface.Canvas().FillRect(Rect(0, 0, w, h));
  Source->Draw(surface.Canvas(), Rect(0, 0, w, h));
  CopyFromTBitmap(surface, !native);
  if (!native && AlphaChannelOpt() && AlphaChannelOpt()->IsBlank()) {
    RemoveAlphaChannel();
    if (PixelFormat() != vk24RGB) SetPixelFormat(vk24RGB);
  }
}

}  // namespace tessaly
