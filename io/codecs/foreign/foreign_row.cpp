// The rows of the formats this system has no codec for: listed, detected and chosen by
// extension like any other, failing on load and save. The rows without a registry place
// (RegistryOrder 0) are identifiers that only detection or the save-extension list knows.
#include "io/codecs/foreign/foreign_sniff.h"
#include "io/codecs/vkcodecrow.h"

namespace tessaly {

namespace {

struct Facts {
  TIOFileType id;
  const char* name;
  const char* extensions;
  int registryOrder, saveOrder;
  bool read, write;
  std::vector<TVkDetectStep> detect;
};

TVkCodecRow Row(Facts f) {
  TVkCodecRow r;
  r.FileType = f.id;
  r.FullName = f.name;
  r.Extensions = f.extensions;
  r.RegistryOrder = f.registryOrder;
  r.SaveOrder = f.saveOrder;
  r.RegistryRead = f.read;
  r.RegistryWrite = f.write;
  r.Detect = std::move(f.detect);
  r.NoCodec = true;
  return r;
}

}  // namespace

const TVkCodecRow& CodecRow_bmpraw() {
  static const TVkCodecRow row = Row({ftBMPRAW, "Raw Bitmap", "", 6, 0, true, true, {}});
  return row;
}

const TVkCodecRow& CodecRow_dicom() {
  static const TVkCodecRow row = Row(
      {ftDICOM, "DICOM Medical Image", "DICOM;DCM;DIC;V2", 10, 22, true, true, {{10, SniffDicom}}});
  return row;
}

const TVkCodecRow& CodecRow_wmf() {
  static const TVkCodecRow row =
      Row({ftWMF, "Windows Metafile", "WMF", 11, 27, true, false, {{19, SniffWmf}}});
  return row;
}

const TVkCodecRow& CodecRow_emf() {
  static const TVkCodecRow row =
      Row({ftEMF, "Enhanced Metafile", "EMF", 12, 26, true, false, {{20, SniffEmf}}});
  return row;
}

const TVkCodecRow& CodecRow_jp2() {
  static const TVkCodecRow row =
      Row({ftJP2, "JPEG2000", "JP2", 16, 2, true, true, {{15, SniffJp2}}});
  return row;
}

const TVkCodecRow& CodecRow_j2k() {
  static const TVkCodecRow row =
      Row({ftJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", 17, 3, true, true, {{16, SniffJ2k}}});
  return row;
}

const TVkCodecRow& CodecRow_ps() {
  static const TVkCodecRow row = Row({ftPS, "PostScript", "PS;EPS", 18, 14, false, true, {}});
  return row;
}

const TVkCodecRow& CodecRow_pdf() {
  static const TVkCodecRow row = Row({ftPDF, "Adobe PDF", "PDF;PDFA;EPDF", 19, 15, true, true, {}});
  return row;
}

const TVkCodecRow& CodecRow_raw() {
  static const TVkCodecRow row =
      Row({ftRAW,
           "Camera Raw Image",
           "CRW;CR2;CR3;DNG;NEF;RAW;RAF;X3F;ORF;SRF;MRW;DCR;BAY;PEF;SR2;ARW;KDC;MEF;3FR;"
           "K25;ERF;CAM;CS1;DC2;DCS;FFF;MDC;MOS;NRW;PTX;PXN;RDC;RW2;RWL;IIQ;SRW",
           21,
           30,
           true,
           false,
           {}});
  return row;
}

const TVkCodecRow& CodecRow_psd() {
  static const TVkCodecRow row =
      Row({ftPSD, "Photoshop PSD", "PSD;PSB", 22, 16, true, true, {{21, SniffPsd}}});
  return row;
}

// The vector files need a vector component this system does not have: no detection test.
const TVkCodecRow& CodecRow_vkv() {
  static const TVkCodecRow row = Row({ftVKV, "Vector Objects File", "VKV", 23, 28, true, true, {}});
  return row;
}

const TVkCodecRow& CodecRow_all() {
  static const TVkCodecRow row =
      Row({ftALL, "Vector Advanced File", "ALL", 24, 23, true, true, {}});
  return row;
}

// Of the tests after the plug-ins' only SVG has no engine behind it to be absent.
const TVkCodecRow& CodecRow_svg() {
  static const TVkCodecRow row =
      Row({ftSVG, "Scalable Vector Graphics", "SVG", 26, 29, true, true, {{28, SniffSvg}}});
  return row;
}

// Without the system codec service a single WebP row closes the registry.
const TVkCodecRow& CodecRow_webp() {
  static const TVkCodecRow row = Row({ftWEBP, "WebP", "WEBP", 27, 21, true, true, {}});
  return row;
}

// The system codec service's formats and archives: save-extension entries only.
const TVkCodecRow& CodecRow_hdp() {
  static const TVkCodecRow row =
      Row({ftHDP, "Microsoft HD Photo", "HDP;WDP;JXR", 0, 17, true, true, {{7, SniffHDPhoto}}});
  return row;
}

const TVkCodecRow& CodecRow_dds() {
  static const TVkCodecRow row = Row({ftDDS, "DirectDraw Surface", "DDS", 0, 18, true, true, {}});
  return row;
}

const TVkCodecRow& CodecRow_heif() {
  static const TVkCodecRow row = Row({ftHEIF,
                                      "High Efficiency Image File",
                                      "HEIC;HEIF;HEICS;AVCS;HEIFS;AVIF;AVIFS",
                                      0,
                                      19,
                                      true,
                                      true,
                                      {}});
  return row;
}

const TVkCodecRow& CodecRow_archive() {
  static const TVkCodecRow row = Row({ftARCHIVE,
                                      "Archive",
                                      "7Z;TAR;ZIP;ZIPX;BZIP2;BZ2;GZIP;CAB;RAR;EPUB;ISO;CHM;LZH",
                                      0,
                                      20,
                                      true,
                                      false,
                                      {}});
  return row;
}

// Video: detected (and read through the media services, absent here), never saved.
const TVkCodecRow& CodecRow_avi() {
  static const TVkCodecRow row =
      Row({ftAVI, "AVI Video", "AVI", 0, 0, true, false, {{17, SniffAvi}}});
  return row;
}

}  // namespace tessaly
