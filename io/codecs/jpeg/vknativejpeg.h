// The JPEG library seam: TVkGenericJPEG names the operations the codec needs (each after the
// libjpeg call it makes) and TVkNativeJPEG implements them over libjpeg-turbo's IJG interface.
// A libjpeg error never unwinds through C code: it jumps back to the operation that called the
// library, which raises EVkJpegError (or, after DisableAbortings, just returns).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tessaly {

class TStream;

class EVkJpegError : public std::runtime_error {
 public:
  EVkJpegError(const std::string& message, int code) : std::runtime_error(message), fCode(code) {}
  int Code() const { return fCode; }

 private:
  int fCode;
};

// Error codes of libjpeg: the data ended before the image did; the destination refused data.
bool IsJpegInputEndError(int Code);
bool IsJpegWriteError(int Code);

// libjpeg colour spaces, by the library's ordinals (J_COLOR_SPACE).
enum TVkJpegColorSpace : uint8_t {
  vkjcsUnknown = 0,
  vkjcsGrayscale = 1,
  vkjcsRGB = 2,
  vkjcsYCbCr = 3,
  vkjcsCMYK = 4,
  vkjcsYCCK = 5,
  vkjcsExtBGR = 8,  // blue, green, red: the order of vk24RGB rows
};

// Marker codes of the saved-marker list.
constexpr int kJpegMarkerAPP0 = 0xE0;
constexpr int kJpegMarkerAPP1 = 0xE1;
constexpr int kJpegMarkerAPP2 = 0xE2;
constexpr int kJpegMarkerAPP13 = 0xED;
constexpr int kJpegMarkerAPP14 = 0xEE;
constexpr int kJpegMarkerCOM = 0xFE;

class TVkGenericJPEG {
 public:
  virtual ~TVkGenericJPEG() = default;

  virtual bool Decomp_AllocDecompStruct() = 0;
  virtual void Decomp_FreeDecompStruct() = 0;
  virtual bool CreateErrorManager() = 0;
  virtual void FreeErrorManager() = 0;
  virtual void Decomp_SetErrorManager() = 0;
  // Library errors after this call end the running operation quietly instead of raising.
  virtual void DisableAbortings() = 0;
  virtual int GetNumWarnings() const = 0;
  virtual int GetErrMsgCode() const = 0;
  virtual void Decomp_CreateDecompress() = 0;
  virtual void Decomp_DestroyDecompress() = 0;
  // Reads from the stream's position; Cleanup puts back the bytes read ahead.
  virtual void Decomp_SetupReadStream(TStream& stream) = 0;
  virtual void Decomp_CleanupReadStream() = 0;
  virtual int Decomp_ReadHeader() = 0;
  virtual void Decomp_SaveMarkers(int markerCode, unsigned lengthLimit) = 0;
  virtual bool Decomp_StartDecompress() = 0;
  virtual int Decomp_GetOutputWidth() const = 0;
  virtual int Decomp_GetOutputHeight() const = 0;
  virtual int Decomp_GetOutputComponents() const = 0;
  virtual int Decomp_GetOutputScanline() const = 0;
  virtual int Decomp_ReadScanlines(uint8_t** rows, int maxLines) = 0;
  virtual void Decomp_FinishDecompress() = 0;
  virtual void Decomp_SetOutColorSpace(TVkJpegColorSpace space) = 0;
  virtual TVkJpegColorSpace Decomp_GetOutColorSpace() const = 0;
  virtual TVkJpegColorSpace Decomp_GetJpegColorSpace() const = 0;
  virtual void Decomp_SetDCTMethod(int method) = 0;
  virtual int Decomp_GetDensityUnit() const = 0;
  virtual int Decomp_GetXDensity() const = 0;
  virtual int Decomp_GetYDensity() const = 0;
  virtual bool Decomp_GetProgressiveMode() const = 0;
  virtual int Decomp_GetImageWidth() const = 0;
  virtual int Decomp_GetImageHeight() const = 0;
  virtual void Decomp_SetScale(int num, int denom) = 0;
  // True when an Adobe APP14 marker was read (CMYK data is then stored inverted).
  virtual bool Decomp_GetSawAdobeMarker() const = 0;
  // True when the input ended before the image did (the library then saw a fake end marker).
  virtual bool Decomp_GetInputEnded() const = 0;
  // The saved markers in file order: Decomp_GetMarkerList starts the cursor.
  virtual void Decomp_GetMarkerList() = 0;
  virtual int GetMarkerID() const = 0;
  virtual const uint8_t* GetMarkerData() const = 0;
  virtual unsigned GetMarkerLength() const = 0;
  virtual void GetMarkerNext() = 0;
  virtual bool HasMarkers() const = 0;

  virtual bool Comp_AllocCompStruct() = 0;
  virtual void Comp_FreeCompStruct() = 0;
  virtual void Comp_SetErrorManager() = 0;
  virtual void Comp_CreateCompress() = 0;
  virtual void Comp_DestroyCompress() = 0;
  virtual void Comp_SetupWriteStream(TStream& stream) = 0;
  virtual void Comp_CleanupWriteStream() = 0;
  virtual void Comp_SetImageWidth(int width) = 0;
  virtual void Comp_SetImageHeight(int height) = 0;
  virtual void Comp_SetInputComponents(int components) = 0;
  virtual void Comp_SetInColorSpace(TVkJpegColorSpace space) = 0;
  virtual void Comp_SetColorSpace(TVkJpegColorSpace space) = 0;
  virtual void Comp_SetDefaults() = 0;
  virtual void Comp_SetDensityUnit(int unit) = 0;
  virtual void Comp_SetXDensity(int density) = 0;
  virtual void Comp_SetYDensity(int density) = 0;
  virtual void Comp_SetDCTMethod(int method) = 0;
  virtual void Comp_SetOptimizeCoding(bool optimize) = 0;
  virtual void Comp_SetSmoothingFactor(int factor) = 0;
  virtual void Comp_SetQuality(int quality, bool forceBaseline) = 0;
  // Sampling factors of one component.
  virtual void Comp_SetSampleFactor(int component, int h, int v) = 0;
  virtual void Comp_SetWriteJFIFHeader(bool write) = 0;
  virtual void Comp_SimpleProgression() = 0;
  virtual void Comp_StartCompress(bool writeAllTables) = 0;
  virtual void Comp_WriteMarker(int markerCode, const uint8_t* data, unsigned length) = 0;
  virtual int Comp_GetNextScanlineIndex() const = 0;
  virtual int Comp_WriteScanlines(uint8_t** rows, int count) = 0;
  virtual void Comp_FinishCompress() = 0;
};

struct TVkJpegErrorMgr;
struct TVkJpegSource;
struct TVkJpegDest;

class TVkNativeJPEG final : public TVkGenericJPEG {
 public:
  TVkNativeJPEG();
  ~TVkNativeJPEG() override;
  TVkNativeJPEG(const TVkNativeJPEG&) = delete;
  TVkNativeJPEG& operator=(const TVkNativeJPEG&) = delete;

  bool Decomp_AllocDecompStruct() override;
  void Decomp_FreeDecompStruct() override;
  bool CreateErrorManager() override;
  void FreeErrorManager() override;
  void Decomp_SetErrorManager() override;
  void DisableAbortings() override;
  int GetNumWarnings() const override;
  int GetErrMsgCode() const override;
  void Decomp_CreateDecompress() override;
  void Decomp_DestroyDecompress() override;
  void Decomp_SetupReadStream(TStream& stream) override;
  void Decomp_CleanupReadStream() override;
  int Decomp_ReadHeader() override;
  void Decomp_SaveMarkers(int markerCode, unsigned lengthLimit) override;
  bool Decomp_StartDecompress() override;
  int Decomp_GetOutputWidth() const override;
  int Decomp_GetOutputHeight() const override;
  int Decomp_GetOutputComponents() const override;
  int Decomp_GetOutputScanline() const override;
  int Decomp_ReadScanlines(uint8_t** rows, int maxLines) override;
  void Decomp_FinishDecompress() override;
  void Decomp_SetOutColorSpace(TVkJpegColorSpace space) override;
  TVkJpegColorSpace Decomp_GetOutColorSpace() const override;
  TVkJpegColorSpace Decomp_GetJpegColorSpace() const override;
  void Decomp_SetDCTMethod(int method) override;
  int Decomp_GetDensityUnit() const override;
  int Decomp_GetXDensity() const override;
  int Decomp_GetYDensity() const override;
  bool Decomp_GetProgressiveMode() const override;
  int Decomp_GetImageWidth() const override;
  int Decomp_GetImageHeight() const override;
  void Decomp_SetScale(int num, int denom) override;
  bool Decomp_GetSawAdobeMarker() const override;
  bool Decomp_GetInputEnded() const override;
  void Decomp_GetMarkerList() override;
  int GetMarkerID() const override;
  const uint8_t* GetMarkerData() const override;
  unsigned GetMarkerLength() const override;
  void GetMarkerNext() override;
  bool HasMarkers() const override;

  bool Comp_AllocCompStruct() override;
  void Comp_FreeCompStruct() override;
  void Comp_SetErrorManager() override;
  void Comp_CreateCompress() override;
  void Comp_DestroyCompress() override;
  void Comp_SetupWriteStream(TStream& stream) override;
  void Comp_CleanupWriteStream() override;
  void Comp_SetImageWidth(int width) override;
  void Comp_SetImageHeight(int height) override;
  void Comp_SetInputComponents(int components) override;
  void Comp_SetInColorSpace(TVkJpegColorSpace space) override;
  void Comp_SetColorSpace(TVkJpegColorSpace space) override;
  void Comp_SetDefaults() override;
  void Comp_SetDensityUnit(int unit) override;
  void Comp_SetXDensity(int density) override;
  void Comp_SetYDensity(int density) override;
  void Comp_SetDCTMethod(int method) override;
  void Comp_SetOptimizeCoding(bool optimize) override;
  void Comp_SetSmoothingFactor(int factor) override;
  void Comp_SetQuality(int quality, bool forceBaseline) override;
  void Comp_SetSampleFactor(int component, int h, int v) override;
  void Comp_SetWriteJFIFHeader(bool write) override;
  void Comp_SimpleProgression() override;
  void Comp_StartCompress(bool writeAllTables) override;
  void Comp_WriteMarker(int markerCode, const uint8_t* data, unsigned length) override;
  int Comp_GetNextScanlineIndex() const override;
  int Comp_WriteScanlines(uint8_t** rows, int count) override;
  void Comp_FinishCompress() override;

 private:
  struct TState;
  template <class F>
  void Call(F&& f);
  std::unique_ptr<TState> fState;
};

}  // namespace tessaly
