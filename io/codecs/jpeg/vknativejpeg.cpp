// The libjpeg error trampoline lives here and nowhere else: error_exit formats the message and
// longjmps to the setjmp of the adapter operation that called the library (Call), which raises
// EVkJpegError from C++ code. The stream callbacks catch their own exceptions and report a
// failure to libjpeg, so no C++ exception crosses libjpeg's C frames either.
#include "io/codecs/jpeg/vknativejpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/vkstreams.h"

namespace tessaly {

// Wraps libjpeg's C compressor and decompressor in one object whose operations throw EVkJpegError
// instead of exiting the process. Operations that can fail inside the library go through Call,
// while plain settings and queries touch the C structs directly. Bytes move through two managers
// that buffer a TStream, one for reading and one for writing. For either direction the order is
// error manager, struct allocation, attaching the manager, creation, then the stream, because
// creation clears the struct except for its error pointer. TState owns all the pieces, and the C
// structs only point at them.
bool IsJpegInputEndError(int Code) {
  return Code == JERR_INPUT_EOF;
}
// Both a short write and an exception thrown by the stream end up as this code, through
// TVkJpegDest::Put.
bool IsJpegWriteError(int Code) {
  return Code == JERR_FILE_WRITE;
}

// The colour space setters and getters cast straight between the two enums, so the values must
// match number for number.
static_assert(int(JCS_GRAYSCALE) == vkjcsGrayscale && int(JCS_RGB) == vkjcsRGB &&
              int(JCS_YCbCr) == vkjcsYCbCr && int(JCS_CMYK) == vkjcsCMYK &&
              int(JCS_YCCK) == vkjcsYCCK && int(JCS_EXT_BGR) == vkjcsExtBGR);

namespace {
constexpr size_t kJpegIoBufferSize = 16384;
// Most scans a progressive file may have. Real files have about ten; every scan is a pass over
// the whole coefficient buffer, so a few bytes per repeated scan could keep the decoder busy
// for minutes. (libjpeg-turbo's own fuzzers use the same limit.)
constexpr int kJpegMaxScans = 500;
}  // namespace

// pub must stay the first member: the callbacks receive only cinfo->err and cast it back to the
// whole struct. The same layout rule holds for the source and destination managers below.
struct TVkJpegErrorMgr {
  jpeg_error_mgr pub;
  std::jmp_buf* jump = nullptr;  // set while an adapter operation runs the library
  int warnings = 0;
  // Code of the latest warning only; a fatal error goes to errorCode instead.
  int lastCode = 0;
  int errorCode = 0;
  char message[JMSG_LENGTH_MAX] = {};

  // libjpeg requires that this never returns. Code and message are stored in the manager, which
  // outlives the abandoned C frames, so Call can still read them after the jump.
  static void ErrorExit(j_common_ptr cinfo) {
    auto* self = reinterpret_cast<TVkJpegErrorMgr*>(cinfo->err);
    self->errorCode = self->pub.msg_code;
    self->pub.format_message(cinfo, self->message);
    std::longjmp(*self->jump, 1);
  }
  // Levels of zero and above are trace output and are ignored. A warning does not stop decoding;
  // it is only counted, for GetNumWarnings.
  static void EmitMessage(j_common_ptr cinfo, int level) {
    auto* self = reinterpret_cast<TVkJpegErrorMgr*>(cinfo->err);
    if (level < 0) {  // a warning: corrupt data the library recovers from
      ++self->warnings;
      self->lastCode = self->pub.msg_code;
    }
  }
  // Replaces the library's default, which prints to stderr.
  static void OutputMessage(j_common_ptr) {}
  // A failure of our own: the message as given, then the same jump as a library error.
  [[noreturn]] static void Refuse(j_common_ptr cinfo, const char* text) {
    auto* self = reinterpret_cast<TVkJpegErrorMgr*>(cinfo->err);
    // Zero matches neither of the code tests at the top, so a refusal is never taken for an
    // end-of-input or write error.
    self->errorCode = 0;
    std::snprintf(self->message, sizeof self->message, "%s", text);
    std::longjmp(*self->jump, 1);
  }
};

// Called by libjpeg while it reads the scans; stops files with too many of them.
static void MonitorScans(j_common_ptr cinfo) {
  // Without a jump target no Call is active, and Refuse would have nowhere to land.
  if (!cinfo->is_decompressor || !reinterpret_cast<TVkJpegErrorMgr*>(cinfo->err)->jump) return;
  // Scan 500 still passes; scan 501 is refused.
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kJpegMaxScans)
    TVkJpegErrorMgr::Refuse(cinfo, "the file has more than 500 scans");
}

// Source manager over a TStream: reads ahead in blocks and gives back what it did not use.
struct TVkJpegSource {
  jpeg_source_mgr pub;
  TStream* stream = nullptr;
  bool ended = false;  // the stream ran out and a fake EOI was inserted
  JOCTET buffer[kJpegIoBufferSize];

  static void Init(j_decompress_ptr) {}
  // Called when the buffer is used up. It answers TRUE even at the end of the data, because FALSE
  // would mean "suspend and retry later", which the callers here do not handle. An exception from
  // the stream counts as end of data.
  static boolean Fill(j_decompress_ptr cinfo) {
    auto* self = reinterpret_cast<TVkJpegSource*>(cinfo->src);
    int64_t got = 0;
    try {
      got = self->stream->Read(self->buffer, kJpegIoBufferSize);
    } catch (...) {
      got = 0;
    }
    if (got <= 0) {
      // Truncated input: like the library's own source, end the data with an EOI marker.
      WARNMS(cinfo, JWRN_JPEG_EOF);
      // Tells Decomp_CleanupReadStream that the buffer no longer holds bytes from the stream.
      self->ended = true;
      self->buffer[0] = 0xFF;
      self->buffer[1] = JPEG_EOI;
      got = 2;
    }
    self->pub.next_input_byte = self->buffer;
    self->pub.bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
  }
  // Drops whole buffers until the rest fits. With 5000 bytes buffered and count 20000, 15000
  // remain after the first round; a full refill of 16384 then leaves 1384 unread. Past the end,
  // each refill supplies two bytes, so the loop still ends.
  static void Skip(j_decompress_ptr cinfo, long count) {
    auto* self = reinterpret_cast<TVkJpegSource*>(cinfo->src);
    while (count > 0) {
      if (static_cast<size_t>(count) <= self->pub.bytes_in_buffer) {
        self->pub.next_input_byte += count;
        self->pub.bytes_in_buffer -= static_cast<size_t>(count);
        return;
      }
      count -= static_cast<long>(self->pub.bytes_in_buffer);
      Fill(cinfo);
    }
  }
  static void Term(j_decompress_ptr) {}
};

// Destination manager over a TStream; a short write is a library error (JERR_FILE_WRITE).
struct TVkJpegDest {
  jpeg_destination_mgr pub;
  TStream* stream = nullptr;
  JOCTET buffer[kJpegIoBufferSize];

  // Folds short writes and exceptions into false, leaving the callbacks to raise the library error
  // from C code.
  static bool Put(TVkJpegDest* self, size_t count) {
    try {
      return self->stream->Write(self->buffer, static_cast<int64_t>(count)) ==
             static_cast<int64_t>(count);
    } catch (...) {
      return false;
    }
  }
  static void Init(j_compress_ptr cinfo) {
    auto* self = reinterpret_cast<TVkJpegDest*>(cinfo->dest);
    self->pub.next_output_byte = self->buffer;
    self->pub.free_in_buffer = kJpegIoBufferSize;
  }
  // libjpeg calls this with the buffer full and expects all of it to be written, whatever
  // free_in_buffer says at that moment. Init then rewinds the buffer for reuse.
  static boolean Empty(j_compress_ptr cinfo) {
    auto* self = reinterpret_cast<TVkJpegDest*>(cinfo->dest);
    if (!Put(self, kJpegIoBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
    Init(cinfo);
    return TRUE;
  }
  // Writes the partly filled last block: with 16000 bytes free, 384 go out. It runs from
  // jpeg_finish_compress, so an encode that is never finished loses this tail.
  static void Term(j_compress_ptr cinfo) {
    auto* self = reinterpret_cast<TVkJpegDest*>(cinfo->dest);
    size_t count = kJpegIoBufferSize - self->pub.free_in_buffer;
    if (count > 0 && !Put(self, count)) ERREXIT(cinfo, JERR_FILE_WRITE);
  }
};

// The C structs hold raw pointers to err, src and dest, so each of those must stay alive for as
// long as its struct may use it. Separate heap objects keep their addresses stable.
struct TVkNativeJPEG::TState {
  std::unique_ptr<jpeg_decompress_struct> d;
  std::unique_ptr<jpeg_compress_struct> c;
  std::unique_ptr<TVkJpegErrorMgr> err;
  std::unique_ptr<TVkJpegSource> src;
  std::unique_ptr<TVkJpegDest> dest;
  // True only between a successful create and the matching destroy; allocation alone does not set
  // them.
  bool dCreated = false, cCreated = false;
  bool abortingsDisabled = false;
  // Cursor into the marker list, whose nodes belong to the decompressor's memory.
  jpeg_saved_marker_ptr marker = nullptr;
  jpeg_progress_mgr scanMonitor{};
};

TVkNativeJPEG::TVkNativeJPEG() : fState(std::make_unique<TState>()) {}

// The read stream comes first, since giving back unread bytes still uses it; a stream not yet
// cleaned up must therefore outlive this object. The error manager goes last, with fState.
TVkNativeJPEG::~TVkNativeJPEG() {
  Decomp_CleanupReadStream();
  Decomp_DestroyDecompress();
  Comp_DestroyCompress();
}

// Runs f, which calls libjpeg; an error_exit comes back here through longjmp.
template <class F>
void TVkNativeJPEG::Call(F&& f) {
  // The jump buffer lives in this frame, so it is valid only while f runs, and the pointer is
  // cleared on both ways out. A longjmp skips destructors, so f must not create objects that need
  // them; the callers pass lambdas that make a single library call.
  TVkJpegErrorMgr* err = fState->err.get();
  if (!err) throw EVkJpegError("JPEG error manager missing", 0);
  std::jmp_buf jump;
  err->jump = &jump;
  if (setjmp(jump)) {
    err->jump = nullptr;
    // With abortings disabled the failure is swallowed, and the caller returns the value it
    // started with: Decomp_ReadScanlines answers 0, Decomp_StartDecompress false.
    if (fState->abortingsDisabled) return;
    throw EVkJpegError(err->message, err->errorCode);
  }
  f();
  err->jump = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Error manager

bool TVkNativeJPEG::CreateErrorManager() {
  fState->err = std::make_unique<TVkJpegErrorMgr>();
  // Fills in the whole table of callbacks, so the three replacements must come after it.
  jpeg_std_error(&fState->err->pub);
  fState->err->pub.error_exit = TVkJpegErrorMgr::ErrorExit;
  fState->err->pub.emit_message = TVkJpegErrorMgr::EmitMessage;
  fState->err->pub.output_message = TVkJpegErrorMgr::OutputMessage;
  return true;
}

// Both library structs are destroyed first, because they point at the manager being freed.
void TVkNativeJPEG::FreeErrorManager() {
  Decomp_DestroyDecompress();
  Comp_DestroyCompress();
  fState->err.reset();
}

void TVkNativeJPEG::DisableAbortings() {
  fState->abortingsDisabled = true;
}
int TVkNativeJPEG::GetNumWarnings() const {
  return fState->err ? fState->err->warnings : 0;
}
// Answers the last warning, not the fatal error; that one travels in the exception.
int TVkNativeJPEG::GetErrMsgCode() const {
  return fState->err ? fState->err->lastCode : 0;
}

// ---------------------------------------------------------------------------------------------
// Decompression

bool TVkNativeJPEG::Decomp_AllocDecompStruct() {
  fState->d = std::make_unique<jpeg_decompress_struct>();
  std::memset(fState->d.get(), 0, sizeof(jpeg_decompress_struct));
  return true;
}

void TVkNativeJPEG::Decomp_FreeDecompStruct() {
  Decomp_DestroyDecompress();
  fState->d.reset();
}

// Needed before Decomp_CreateDecompress, which can already report errors through this pointer and
// preserves it while clearing the rest.
void TVkNativeJPEG::Decomp_SetErrorManager() {
  fState->d->err = &fState->err->pub;
}

void TVkNativeJPEG::Decomp_CreateDecompress() {
  Call([&] { jpeg_create_decompress(fState->d.get()); });
  // Not reached when creation throws, so a failed create is not followed by a destroy.
  fState->dCreated = true;
  fState->scanMonitor.progress_monitor = MonitorScans;
  // Creation clears this pointer, so the monitor can only be attached afterwards.
  fState->d->progress = &fState->scanMonitor;
}

// Harmless to repeat, and several paths do. The marker cursor is dropped because its list is freed
// with the struct.
void TVkNativeJPEG::Decomp_DestroyDecompress() {
  if (fState->dCreated) jpeg_destroy_decompress(fState->d.get());
  fState->dCreated = false;
  fState->marker = nullptr;
}

void TVkNativeJPEG::Decomp_SetupReadStream(TStream& stream) {
  fState->src = std::make_unique<TVkJpegSource>();
  TVkJpegSource* s = fState->src.get();
  s->stream = &stream;
  s->pub.init_source = TVkJpegSource::Init;
  s->pub.fill_input_buffer = TVkJpegSource::Fill;
  s->pub.skip_input_data = TVkJpegSource::Skip;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = TVkJpegSource::Term;
  // An empty buffer makes the library call Fill for its very first byte.
  s->pub.bytes_in_buffer = 0;
  s->pub.next_input_byte = nullptr;
  fState->d->src = &s->pub;
}

void TVkNativeJPEG::Decomp_CleanupReadStream() {
  TVkJpegSource* s = fState->src.get();
  if (!s) return;
  // Leave the stream just after what the library consumed.
  if (!s->ended && s->pub.bytes_in_buffer > 0) {
    try {
      s->stream->Seek(-static_cast<int64_t>(s->pub.bytes_in_buffer), soCurrent);
    } catch (...) {
    }
  }
  s->pub.bytes_in_buffer = 0;
  if (fState->d) fState->d->src = nullptr;
  fState->src.reset();
}

int TVkNativeJPEG::Decomp_ReadHeader() {
  int r = 0;
  // TRUE demands an image: a stream holding only tables is reported as an error.
  Call([&] { r = jpeg_read_header(fState->d.get(), TRUE); });
  return r;
}

// Has to precede Decomp_ReadHeader, since markers are kept or discarded as they are read.
void TVkNativeJPEG::Decomp_SaveMarkers(int markerCode, unsigned lengthLimit) {
  Call([&] { jpeg_save_markers(fState->d.get(), markerCode, lengthLimit); });
}

bool TVkNativeJPEG::Decomp_StartDecompress() {
  boolean r = FALSE;
  Call([&] { r = jpeg_start_decompress(fState->d.get()); });
  return r;
}

// The output size is settled by Decomp_StartDecompress and includes any scaling;
// Decomp_GetImageWidth gives the size stored in the file.
int TVkNativeJPEG::Decomp_GetOutputWidth() const {
  return int(fState->d->output_width);
}
int TVkNativeJPEG::Decomp_GetOutputHeight() const {
  return int(fState->d->output_height);
}
int TVkNativeJPEG::Decomp_GetOutputComponents() const {
  return fState->d->output_components;
}
int TVkNativeJPEG::Decomp_GetOutputScanline() const {
  return int(fState->d->output_scanline);
}

// May deliver fewer rows than asked for, so callers must advance by the returned count. Each row
// pointer needs room for output width times output components bytes.
int TVkNativeJPEG::Decomp_ReadScanlines(uint8_t** rows, int maxLines) {
  JDIMENSION n = 0;
  Call([&] { n = jpeg_read_scanlines(fState->d.get(), rows, JDIMENSION(maxLines)); });
  return int(n);
}

// libjpeg raises an error here when rows are still unread.
void TVkNativeJPEG::Decomp_FinishDecompress() {
  Call([&] { jpeg_finish_decompress(fState->d.get()); });
}

// Reading the header resets the output space, DCT method and scale to defaults, so these setters
// work only between Decomp_ReadHeader and Decomp_StartDecompress.
void TVkNativeJPEG::Decomp_SetOutColorSpace(TVkJpegColorSpace space) {
  fState->d->out_color_space = static_cast<J_COLOR_SPACE>(space);
}
TVkJpegColorSpace TVkNativeJPEG::Decomp_GetOutColorSpace() const {
  return static_cast<TVkJpegColorSpace>(fState->d->out_color_space);
}
TVkJpegColorSpace TVkNativeJPEG::Decomp_GetJpegColorSpace() const {
  return static_cast<TVkJpegColorSpace>(fState->d->jpeg_color_space);
}
void TVkNativeJPEG::Decomp_SetDCTMethod(int method) {
  fState->d->dct_method = static_cast<J_DCT_METHOD>(method);
}
int TVkNativeJPEG::Decomp_GetDensityUnit() const {
  return fState->d->density_unit;
}
int TVkNativeJPEG::Decomp_GetXDensity() const {
  return fState->d->X_density;
}
int TVkNativeJPEG::Decomp_GetYDensity() const {
  return fState->d->Y_density;
}
bool TVkNativeJPEG::Decomp_GetProgressiveMode() const {
  return fState->d->progressive_mode;
}
int TVkNativeJPEG::Decomp_GetImageWidth() const {
  return int(fState->d->image_width);
}
int TVkNativeJPEG::Decomp_GetImageHeight() const {
  return int(fState->d->image_height);
}
void TVkNativeJPEG::Decomp_SetScale(int num, int denom) {
  fState->d->scale_num = static_cast<unsigned>(num);
  fState->d->scale_denom = static_cast<unsigned>(denom);
}
bool TVkNativeJPEG::Decomp_GetSawAdobeMarker() const {
  return fState->d->saw_Adobe_marker;
}
// Ask before Decomp_CleanupReadStream, which frees the source; afterwards the answer is false.
bool TVkNativeJPEG::Decomp_GetInputEnded() const {
  return fState->src && fState->src->ended;
}

// Starts a walk that continues with GetMarkerNext while HasMarkers is true. Only marker types
// requested through Decomp_SaveMarkers appear in the list.
void TVkNativeJPEG::Decomp_GetMarkerList() {
  fState->marker = fState->d->marker_list;
}
int TVkNativeJPEG::GetMarkerID() const {
  return fState->marker ? fState->marker->marker : 0;
}
// Points into the library's own memory and becomes invalid once the decompressor is destroyed;
// copy what must be kept.
const uint8_t* TVkNativeJPEG::GetMarkerData() const {
  return fState->marker ? fState->marker->data : nullptr;
}
unsigned TVkNativeJPEG::GetMarkerLength() const {
  return fState->marker ? fState->marker->data_length : 0;
}
void TVkNativeJPEG::GetMarkerNext() {
  if (fState->marker) fState->marker = fState->marker->next;
}
bool TVkNativeJPEG::HasMarkers() const {
  return fState->marker != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Compression

bool TVkNativeJPEG::Comp_AllocCompStruct() {
  fState->c = std::make_unique<jpeg_compress_struct>();
  std::memset(fState->c.get(), 0, sizeof(jpeg_compress_struct));
  return true;
}

void TVkNativeJPEG::Comp_FreeCompStruct() {
  Comp_DestroyCompress();
  fState->c.reset();
}

void TVkNativeJPEG::Comp_SetErrorManager() {
  fState->c->err = &fState->err->pub;
}

void TVkNativeJPEG::Comp_CreateCompress() {
  Call([&] { jpeg_create_compress(fState->c.get()); });
  fState->cCreated = true;
}

void TVkNativeJPEG::Comp_DestroyCompress() {
  if (fState->cCreated) jpeg_destroy_compress(fState->c.get());
  fState->cCreated = false;
}

// The stream is only borrowed. The buffer pointers stay unset until the library calls Init from
// Comp_StartCompress.
void TVkNativeJPEG::Comp_SetupWriteStream(TStream& stream) {
  fState->dest = std::make_unique<TVkJpegDest>();
  TVkJpegDest* d = fState->dest.get();
  d->stream = &stream;
  d->pub.init_destination = TVkJpegDest::Init;
  d->pub.empty_output_buffer = TVkJpegDest::Empty;
  d->pub.term_destination = TVkJpegDest::Term;
  fState->c->dest = &d->pub;
}

// Does not flush: bytes still buffered are written only by Comp_FinishCompress.
void TVkNativeJPEG::Comp_CleanupWriteStream() {
  if (fState->c) fState->c->dest = nullptr;
  fState->dest.reset();
}

void TVkNativeJPEG::Comp_SetImageWidth(int width) {
  fState->c->image_width = JDIMENSION(width);
}
void TVkNativeJPEG::Comp_SetImageHeight(int height) {
  fState->c->image_height = JDIMENSION(height);
}
void TVkNativeJPEG::Comp_SetInputComponents(int components) {
  fState->c->input_components = components;
}
void TVkNativeJPEG::Comp_SetInColorSpace(TVkJpegColorSpace space) {
  fState->c->in_color_space = static_cast<J_COLOR_SPACE>(space);
}
// Also sets the number of components and their default sampling, so Comp_SetSampleFactor must
// follow it.
void TVkNativeJPEG::Comp_SetColorSpace(TVkJpegColorSpace space) {
  Call([&] { jpeg_set_colorspace(fState->c.get(), static_cast<J_COLOR_SPACE>(space)); });
}
void TVkNativeJPEG::Comp_SetDefaults() {
  Call([&] { jpeg_set_defaults(fState->c.get()); });
}
void TVkNativeJPEG::Comp_SetDensityUnit(int unit) {
  fState->c->density_unit = static_cast<UINT8>(unit);
}
// The cast keeps 16 bits, so 65536 would become 0; callers must limit the value first.
void TVkNativeJPEG::Comp_SetXDensity(int density) {
  fState->c->X_density = static_cast<UINT16>(density);
}
void TVkNativeJPEG::Comp_SetYDensity(int density) {
  fState->c->Y_density = static_cast<UINT16>(density);
}
void TVkNativeJPEG::Comp_SetDCTMethod(int method) {
  fState->c->dct_method = static_cast<J_DCT_METHOD>(method);
}
void TVkNativeJPEG::Comp_SetOptimizeCoding(bool optimize) {
  fState->c->optimize_coding = optimize ? TRUE : FALSE;
}
void TVkNativeJPEG::Comp_SetSmoothingFactor(int factor) {
  fState->c->smoothing_factor = factor;
}
// forceBaseline caps quantisation entries at 255, which baseline decoders need at low quality.
void TVkNativeJPEG::Comp_SetQuality(int quality, bool forceBaseline) {
  Call([&] { jpeg_set_quality(fState->c.get(), quality, forceBaseline ? TRUE : FALSE); });
}
void TVkNativeJPEG::Comp_SetSampleFactor(int component, int h, int v) {
  // Components the file does not have are ignored: for a grey file only index 0 has an effect.
  // Before the defaults are set the count is zero, and every call is ignored.
  if (component < 0 || component >= fState->c->num_components) return;
  fState->c->comp_info[component].h_samp_factor = h;
  fState->c->comp_info[component].v_samp_factor = v;
}
void TVkNativeJPEG::Comp_SetWriteJFIFHeader(bool write) {
  fState->c->write_JFIF_header = write ? TRUE : FALSE;
}
// The scan script is built from the current component count and colour space, so choose those
// first.
void TVkNativeJPEG::Comp_SimpleProgression() {
  Call([&] { jpeg_simple_progression(fState->c.get()); });
}
void TVkNativeJPEG::Comp_StartCompress(bool writeAllTables) {
  Call([&] { jpeg_start_compress(fState->c.get(), writeAllTables ? TRUE : FALSE); });
}
void TVkNativeJPEG::Comp_WriteMarker(int markerCode, const uint8_t* data, unsigned length) {
  Call([&] { jpeg_write_marker(fState->c.get(), markerCode, data, length); });
}
int TVkNativeJPEG::Comp_GetNextScanlineIndex() const {
  return int(fState->c->next_scanline);
}
int TVkNativeJPEG::Comp_WriteScanlines(uint8_t** rows, int count) {
  JDIMENSION n = 0;
  Call([&] { n = jpeg_write_scanlines(fState->c.get(), rows, JDIMENSION(count)); });
  return int(n);
}
// Progressive and optimised-Huffman files are buffered and mostly written here, so a full disk may
// show up only in this call.
void TVkNativeJPEG::Comp_FinishCompress() {
  Call([&] { jpeg_finish_compress(fState->c.get()); });
}

}  // namespace tessaly
