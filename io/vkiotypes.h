// Format identifiers and the task names shared by the I/O component and its codecs.
#pragma once

#include <cstdint>

namespace tessaly {

// A file format identifier; 4096 and above name formats served by external plug-ins.
using TIOFileType = int32_t;

constexpr TIOFileType ftUnknown = 0;
constexpr TIOFileType ftTIFF = 1;
constexpr TIOFileType ftGIF = 2;
constexpr TIOFileType ftJPEG = 3;
constexpr TIOFileType ftPCX = 4;
constexpr TIOFileType ftBMP = 5;
constexpr TIOFileType ftICO = 6;
constexpr TIOFileType ftCUR = 7;
constexpr TIOFileType ftPNG = 8;
constexpr TIOFileType ftWMF = 9;
constexpr TIOFileType ftEMF = 10;
constexpr TIOFileType ftTGA = 11;
constexpr TIOFileType ftPXM = 12;
constexpr TIOFileType ftJP2 = 13;
constexpr TIOFileType ftJ2K = 14;
constexpr TIOFileType ftAVI = 15;
constexpr TIOFileType ftWBMP = 16;
constexpr TIOFileType ftPS = 17;
constexpr TIOFileType ftPDF = 18;
constexpr TIOFileType ftDCX = 19;
constexpr TIOFileType ftRAW = 20;
constexpr TIOFileType ftBMPRAW = 21;
constexpr TIOFileType ftWMV = 22;
constexpr TIOFileType ftMPEG = 23;
constexpr TIOFileType ftPSD = 24;
constexpr TIOFileType ftVKV = 25;
constexpr TIOFileType ftLYR = 26;
constexpr TIOFileType ftALL = 27;
constexpr TIOFileType ftDICOM = 28;
constexpr TIOFileType ftHDP = 29;
constexpr TIOFileType ftSVG = 31;
constexpr TIOFileType ftDDS = 32;
constexpr TIOFileType ftHEIF = 33;
constexpr TIOFileType ftWEBP = 34;
constexpr TIOFileType ftOTHER = 99;
constexpr TIOFileType ftARCHIVE = 8292;
constexpr TIOFileType ftFirstPlugin = 4096;

// What a component is doing now.
enum TVkTask : uint8_t {
  vktUnknown,
  vktLoading,
  vktSaving,
  vktOtherIO,
  vktAcquiring,
  vktPrinting,
  vktFilling,
  vktProcessing,
  vktAnalysis,
  vktResampling,
  vktRotating,
  vktLayers,
  vktSearching,
};

}  // namespace tessaly
