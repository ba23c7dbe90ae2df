#include "io/vkformats.h"

#include <algorithm>
#include <cctype>

#include "io/ioparams.h"
#include "io/vkprogress.h"

namespace tessaly {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Built-in rows never run these: the component dispatches them itself.
void BuiltInReadPlaceholder(TStream&, TVkBitmap&, TIOParams&, bool, TProgressRec& progress) {
  progress.Fail("built-in format read through the registry");
}
void BuiltInWritePlaceholder(TStream&, TVkBitmap&, TIOParams&, TProgressRec& progress) {
  progress.Fail("built-in format written through the registry");
}
bool BuiltInTry(TStream&) {
  return false;
}

struct BuiltInRow {
  TIOFileType id;
  const char* name;
  const char* extensions;
  bool read, write;
};

// Registration order; without the system codec service a single WebP row closes the list.
constexpr BuiltInRow kBuiltInRows[] = {
    {ftTIFF, "TIFF Image", "TIFF;TIF;FAX;G3F;G3N", true, true},
    {ftGIF, "GIF Image", "GIF", true, true},
    {ftJPEG, "JPEG Image", "JPEG;JPG;JPE;JIF;JFIF", true, true},
    {ftPCX, "PaintBrush", "PCX", true, true},
    {ftBMP, "Windows Bitmap", "BMP;DIB;RLE", true, true},
    {ftBMPRAW, "Raw Bitmap", "", true, true},
    {ftICO, "Windows Icon", "ICO", true, true},
    {ftCUR, "Windows Cursor", "CUR", true, false},
    {ftPNG, "Portable Network Graphics", "PNG", true, true},
    {ftDICOM, "DICOM Medical Image", "DICOM;DCM;DIC;V2", true, true},
    {ftWMF, "Windows Metafile", "WMF", true, false},
    {ftEMF, "Enhanced Metafile", "EMF", true, false},
    {ftTGA, "Targa Image", "TARGA;TGA;VDA;ICB;VST", true, true},
    {ftPXM, "Portable Pixmap", "PXM;PBM;PGM;PPM", true, true},
    {ftWBMP, "Wireless Bitmap", "WBMP", true, true},
    {ftJP2, "JPEG2000", "JP2", true, true},
    {ftJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", true, true},
    {ftPS, "PostScript", "PS;EPS", false, true},
    {ftPDF, "Adobe PDF", "PDF;PDFA;EPDF", true, true},
    {ftDCX, "Multipage PCX", "DCX", true, true},
    {ftRAW, "Camera Raw Image",
     "CRW;CR2;CR3;DNG;NEF;RAW;RAF;X3F;ORF;SRF;MRW;DCR;BAY;PEF;SR2;ARW;KDC;MEF;3FR;K25;ERF;CAM;"
     "CS1;DC2;DCS;FFF;MDC;MOS;NRW;PTX;PXN;RDC;RW2;RWL;IIQ;SRW",
     true, false},
    {ftPSD, "Photoshop PSD", "PSD;PSB", true, true},
    {ftVKV, "Vector Objects File", "VKV", true, true},
    {ftALL, "Vector Advanced File", "ALL", true, true},
    {ftLYR, "Varnoke Layers", "VKN;VARNOKE;LYR", true, true},
    {ftSVG, "Scalable Vector Graphics", "SVG", true, true},
    {ftWEBP, "WebP", "WEBP", true, true},
};

std::deque<TVkFileFormatInfo> BuildRegistry() {
  std::deque<TVkFileFormatInfo> rows;
  for (const BuiltInRow& r : kBuiltInRows) {
    TVkFileFormatInfo info;
    info.FileType = r.id;
    info.FullName = r.name;
    info.Extensions = r.extensions;
    info.InternalFormat = true;
    if (r.read) info.ReadFunction = BuiltInReadPlaceholder;
    if (r.write) info.WriteFunction = BuiltInWritePlaceholder;
    info.TryFunction = BuiltInTry;
    rows.push_back(std::move(info));
  }
  return rows;
}

struct ExtensionList {
  const char* patterns;
  TIOFileType id;
};

// SaveToFile's writer choice, tested in this order.
constexpr ExtensionList kSaveExtensions[] = {
    {"*.JPEG;*.JPG;*.JPE;*.JIF;*.JFIF", ftJPEG},
    {"*.JP2", ftJP2},
    {"*.J2K;*.JPC;*.J2C", ftJ2K},
    {"*.PCX", ftPCX},
    {"*.DCX", ftDCX},
    {"*.GIF", ftGIF},
    {"*.TIFF;*.TIF;*.FAX;*.G3F;*.G3N", ftTIFF},
    {"*.PNG", ftPNG},
    {"*.BMP;*.DIB;*.RLE", ftBMP},
    {"*.TARGA;*.TGA;*.VDA;*.ICB;*.VST", ftTGA},
    {"*.PXM;*.PBM;*.PGM;*.PPM", ftPXM},
    {"*.ICO", ftICO},
    {"*.WBMP", ftWBMP},
    {"*.PS;*.EPS", ftPS},
    {"*.PDF;*.PDFA;*.EPDF", ftPDF},
    {"*.PSD;*.PSB", ftPSD},
    {"*.HDP;*.WDP;*.JXR", ftHDP},
    {"*.DDS", ftDDS},
    {"*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS;*.AVIF;*.AVIFS", ftHEIF},
    {"*.7Z;*.TAR;*.ZIP;*.ZIPX;*.BZIP2;*.BZ2;*.GZIP;*.CAB;*.RAR;*.EPUB;*.ISO;*.CHM;*.LZH",
     ftARCHIVE},
    {"*.WEBP", ftWEBP},
    {"*.DICOM;*.DCM;*.DIC;*.V2", ftDICOM},
    {"*.ALL", ftALL},
    {"*.VKN;*.VARNOKE;*.LYR", ftLYR},
    {"*.CUR", ftCUR},
    {"*.EMF", ftEMF},
    {"*.WMF", ftWMF},
    {"*.VKV", ftVKV},
    {"*.SVG", ftSVG},
};

// The camera-raw extensions of the registry row as a pattern list.
std::string RawPatterns() {
  std::string list = "*.";
  for (const BuiltInRow& r : kBuiltInRows) {
    if (r.id != ftRAW) continue;
    for (const char* p = r.extensions; *p; ++p)
      list += (*p == ';') ? std::string(";*.") : std::string(1, *p);
  }
  return list;
}

}  // namespace

std::deque<TVkFileFormatInfo>& FileFormatRegistry() {
  static std::deque<TVkFileFormatInfo> registry = BuildRegistry();
  return registry;
}

void RegisterFileFormat(TVkFileFormatInfo info) {
  info.InternalFormat = false;
  auto& rows = FileFormatRegistry();
  for (auto& row : rows) {
    if (row.FileType == info.FileType) {
      row = std::move(info);
      return;
    }
  }
  rows.push_back(std::move(info));
}

void UnregisterFileFormat(TIOFileType FileType) {
  auto& rows = FileFormatRegistry();
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const TVkFileFormatInfo& r) {
                              return r.FileType == FileType && !r.InternalFormat;
                            }),
             rows.end());
}

const TVkFileFormatInfo* FindFormatById(TIOFileType FileType) {
  if (FileType == ftUnknown) return nullptr;
  for (const auto& row : FileFormatRegistry())
    if (row.FileType == FileType) return &row;
  return nullptr;
}

const TVkFileFormatInfo* FindFormatByExtension(const std::string& Ext) {
  std::string ext = Ext;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (ext.empty()) return nullptr;
  if (ExtensionMatches("." + ext, IODefaults().SystemCodecFileTypes))
    return FindFormatById(ftOTHER);
  const std::string wanted = Upper(ext);
  for (const auto& row : FileFormatRegistry()) {
    size_t start = 0;
    while (start <= row.Extensions.size()) {
      size_t end = row.Extensions.find(';', start);
      if (end == std::string::npos) end = row.Extensions.size();
      if (end > start && Upper(row.Extensions.substr(start, end - start)) == wanted) return &row;
      start = end + 1;
    }
  }
  return nullptr;
}

std::string ExtractFileExt(const std::string& FileName) {
  const size_t slash = FileName.find_last_of('/');
  const size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return FileName.substr(dot);
}

bool ExtensionMatches(const std::string& Ext, const std::string& Patterns) {
  const std::string list = Lower(Patterns);
  if (list == "*.*" || list == "*.*;") return true;
  if (Ext.empty() || Ext == ".") return false;
  std::string ext = Lower(Ext);
  if (ext[0] != '.') ext.insert(0, ".");
  // Whole entries only: ".ng" must not match "*.png".
  return (";" + list + ";").find(";*" + ext + ";") != std::string::npos;
}

TIOFileType FormatFromExtension(const std::string& FileName) {
  const std::string ext = ExtractFileExt(FileName);
  if (ExtensionMatches(ext, IODefaults().SystemCodecFileTypes)) return ftOTHER;
  for (const ExtensionList& e : kSaveExtensions) {
    if (!ExtensionMatches(ext, e.patterns)) continue;
    if (e.id == ftPDF && !kPDFEngineAvailable) return ftUnknown;
    return e.id;
  }
  static const std::string raw = RawPatterns();
  if (ExtensionMatches(ext, raw)) return ftRAW;
  const TVkFileFormatInfo* row = FindFormatByExtension(ext);
  return row != nullptr ? row->FileType : ftUnknown;
}

TIOFileType ChooseSaveFormat(const std::string& FileName, TIOFileType Requested,
                             TIOFileType LastRead) {
  if (Requested >= 1) return Requested;
  const TIOFileType byName = FormatFromExtension(FileName);
  if (byName != ftUnknown) return byName;
  return LastRead != ftUnknown ? LastRead : ftJPEG;
}

}  // namespace tessaly
