// Placeholders for the exchange with framework bitmaps and the raw record, until they are built.
#include "bitmap/vkxBitmaps.h"

namespace tessaly {

namespace {
// Throws an EVkException whose text is the given name plus a fixed ending, so CalcRawSize gives
// "CalcRawSize is not available yet". The [[noreturn]] mark lets callers that declare a result,
// such as Canvas, end without a return statement.
[[noreturn]] void NotYet(const char* name) {
  throw EVkException(std::string(name) + " is not available yet");
}
}  // namespace

int64_t TVkBitmap::CalcRawSize() { NotYet("CalcRawSize"); }
int64_t TVkBitmap::SaveRawToBufferOrStream(void*, TStream*, bool) {
  NotYet("SaveRawToBufferOrStream");
}
// The caller gets an exception here, not a false result, so testing the returned bool is not
// enough to notice the failure.
bool TVkBitmap::LoadRawFromBufferOrStream(const void*, TStream*) {
  NotYet("LoadRawFromBufferOrStream");
}
void TVkBitmap::EncapsulateTBitmap(TBitmap*, bool) { NotYet("EncapsulateTBitmap"); }
void TVkBitmap::CopyToTBitmap(TBitmap&, bool) { NotYet("CopyToTBitmap"); }
void TVkBitmap::CopyFromTBitmap(const TBitmap&, bool) { NotYet("CopyFromTBitmap"); }
void TVkBitmap::AssignEx(const TGraphic*, bool) { NotYet("AssignEx"); }
void TVkBitmap::AssignEx(const TPicture*, bool) { NotYet("AssignEx"); }
// The six AssignTo overloads pass the same name, so the message alone does not tell which one was
// called.
void TVkBitmap::AssignTo(TGraphic*, int, int, TResampleFilter) { NotYet("AssignTo"); }
void TVkBitmap::AssignTo(TPicture*, int, int, TResampleFilter) { NotYet("AssignTo"); }
void TVkBitmap::AssignTo(TVkBitmap*, int, int, TResampleFilter) { NotYet("AssignTo"); }
void TVkBitmap::AssignTo(TGraphic*, double, TResampleFilter) { NotYet("AssignTo"); }
void TVkBitmap::AssignTo(TPicture*, double, TResampleFilter) { NotYet("AssignTo"); }
void TVkBitmap::AssignTo(TVkBitmap*, double, TResampleFilter) { NotYet("AssignTo"); }
TCanvas* TVkBitmap::Canvas() { NotYet("Canvas"); }
TBitmap* TVkBitmap::VclBitmap() { NotYet("VclBitmap"); }
void TVkBitmap::AdjustCanvasOrientation() { NotYet("AdjustCanvasOrientation"); }

}  // namespace tessaly
