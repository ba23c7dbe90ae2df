// EXIF, GPS and interoperability directories and IPTC data of a TIFF page, to and from
// TIOParams.
#include <cmath>
#include <cstring>
#include <string>

#include "io/codecs/tiff/tiff_private.h"
#include "io/vkiptc.h"
#include "platform/vkstreams.h"
#include "platform/vkutf16.h"

namespace tessaly {

namespace {

// Narrows to int without wrapping: a value outside the int range gives def. A stored 4294967295
// read with def 0 yields 0 and not -1.
int Int(const TVkTIFFIFDReader& d, uint16_t tag, int def) {
  const int64_t v = d.ReadInteger(tag, def);
  return v < INT32_MIN || v > INT32_MAX ? def : static_cast<int>(v);
}

// Returns max values or fewer, so callers must test the size before indexing. Infinities and NaN
// become 0, which keeps the floor and carry arithmetic in Dms and the size-checked arrays in
// TIOParams finite.
std::vector<double> Reals(const TVkTIFFIFDReader& d, uint16_t tag, size_t max) {
  std::vector<double> v = d.ReadArrayReals(tag, max);
  for (double& x : v)
    if (!std::isfinite(x)) x = 0;
  return v;
}

// "Exif\0\0" blocks hold the version as four characters; text comments start with an 8-byte
// character code ("ASCII\0\0\0", "UNICODE\0", ...).
std::string UserComment(const std::vector<uint8_t>& raw) {
  // With 8 bytes or fewer there is only the character code and no text, so the result is empty.
  if (raw.size() <= 8) return {};
  const std::string code(raw.begin(), raw.begin() + 8);
  // Only the seven letters are compared; the eighth byte of the code may hold anything.
  if (code.compare(0, 7, "UNICODE") == 0) {
    std::u16string w;
    // Takes the text in pairs, low byte first: 41 00 becomes U+0041. The test on i + 1 drops an
    // odd last byte, and a zero unit ends the text early.
    for (size_t i = 8; i + 1 < raw.size(); i += 2) {
      const char16_t c = static_cast<char16_t>(raw[i] | raw[i + 1] << 8);
      if (c == 0) break;
      w.push_back(c);
    }
    return Utf16ToUtf8(w);
  }
  std::string s(raw.begin() + 8, raw.end());
  // Under any code other than UNICODE the bytes are taken as they are, up to the first NUL. NUL
  // padding after the text is cut off here.
  const size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

// Degrees, minutes and seconds of a GPS coordinate given as up to three rationals.
void Dms(const TVkTIFFIFDReader& gps, uint16_t tag, double& d, double& m, double& s) {
  // Parts that are not given count as 0, so a coordinate stored as one fractional number of
  // degrees still works: 48.5 alone becomes 48 degrees, 30 minutes, 0 seconds.
  const std::vector<double> v = Reals(gps, tag, 3);
  d = v.size() > 0 ? v[0] : 0;
  m = v.size() > 1 ? v[1] : 0;
  s = v.size() > 2 ? v[2] : 0;
  // Fractional degrees or minutes are carried down so that all three parts are meaningful.
  if (d != std::floor(d)) {
    // Uses the fraction of d before the next line removes it, so these two statements cannot
    // change places.
    m += (d - std::floor(d)) * 60;
    d = std::floor(d);
  }
  // Has to follow the degree step, which can itself leave a fraction in m: 48.51 degrees gives
  // 30.6 minutes, and this step turns that into 30 minutes and about 36 seconds.
  if (m != std::floor(m)) {
    s += (m - std::floor(m)) * 60;
    m = std::floor(m);
  }
}

}  // namespace

// Main-directory tags are read unconditionally and give their fields a default when missing. The
// fields of the EXIF and GPS directories are assigned only when the pointer is positive and the
// directory loads; otherwise P keeps what it held. The offsets in Ctx are likewise set only after
// a successful load.
void ReadTIFFExif(const TVkTIFFIFDReader& Main, TTIFFReaderContext& Ctx, TIOParams& P) {
  P.EXIF_ImageDescription = Main.ReadString(kTagImageDescription);
  P.EXIF_Make = Main.ReadString(kTagMake);
  P.EXIF_Model = Main.ReadString(kTagModel);
  // The default 0 means that the tag is missing, unlike the Orientation in the reader's context,
  // which falls back to 1.
  P.EXIF_Orientation = Int(Main, kTagOrientation, 0);
  P.EXIF_Software = Main.ReadString(kTagSoftware);
  P.EXIF_DateTime = Main.ReadString(kTagDateTime);
  P.EXIF_Artist = Main.ReadString(kTagArtist);
  P.EXIF_Copyright = Main.ReadString(kTagCopyright);
  P.EXIF_WhitePoint = Reals(Main, kTagWhitePoint, 2);
  P.EXIF_PrimaryChromaticities = Reals(Main, kTagPrimaryChromaticities, 6);
  P.EXIF_YCbCrCoefficients = Reals(Main, kTagYCbCrCoefficients, 3);
  P.EXIF_YCbCrPositioning = Int(Main, kTagYCbCrPositioning, 0);
  P.EXIF_ReferenceBlackWhite = Reals(Main, kTagReferenceBlackWhite, 6);
  P.EXIF_Rating = Int(Main, kTagRating, 0);
  P.EXIF_XPTitle = Main.ReadWideString(kTagXPTitle);
  P.EXIF_XPComment = Main.ReadWideString(kTagXPComment);
  P.EXIF_XPAuthor = Main.ReadWideString(kTagXPAuthor);
  P.EXIF_XPKeywords = Main.ReadWideString(kTagXPKeywords);
  P.EXIF_XPSubject = Main.ReadWideString(kTagXPSubject);

  // A second reader on the same stream and base, so that Main keeps its own directory loaded; the
  // GPS pointer is still read from Main further down.
  TVkTIFFIFDReader sub(Main.Stream(), Main.Base());
  sub.Assign(Main);
  const int64_t exif = Main.ReadInteger(kTagExifIFD, 0);
  // 0 stands for a missing pointer. The sign is tested before the cast, since a negative value
  // would turn into a huge unsigned offset.
  if (exif > 0 && sub.LoadIFDAt(static_cast<uint64_t>(exif))) {
    Ctx.ExifIFD = static_cast<uint64_t>(exif);
    P.EXIF_HasEXIFData = true;
    P.EXIF_ExposureTime = sub.ReadURational(kTagExposureTime, 0);
    P.EXIF_FNumber = sub.ReadURational(kTagFNumber, 0);
    P.EXIF_ExposureProgram = Int(sub, kTagExposureProgram, 0);
    P.EXIF_ISOSpeedRatings = Int(sub, kTagISOSpeedRatings, 0);
    // Cut to four characters, the only length that WriteTIFFExif writes back unchanged. A shorter
    // string passes through substr as it is.
    P.EXIF_ExifVersion = sub.ReadString(kTagExifVersion).substr(0, 4);
    P.EXIF_DateTimeOriginal = sub.ReadString(kTagDateTimeOriginal);
    P.EXIF_DateTimeDigitized = sub.ReadString(kTagDateTimeDigitized);
    P.EXIF_ShutterSpeedValue = sub.ReadRational(kTagShutterSpeedValue, 0);
    P.EXIF_ApertureValue = sub.ReadRational(kTagApertureValue, 0);
    P.EXIF_ExposureBiasValue = sub.ReadRational(kTagExposureBiasValue, 0);
    P.EXIF_MaxApertureValue = sub.ReadRational(kTagMaxApertureValue, 0);
    P.EXIF_MeteringMode = Int(sub, kTagMeteringMode, 0);
    P.EXIF_LightSource = Int(sub, kTagLightSource, 0);
    P.EXIF_Flash = Int(sub, kTagFlash, 0);
    P.EXIF_FocalLength = sub.ReadURational(kTagFocalLength, 0);
    // Read as raw bytes because the 8-byte character code can contain NULs ahead of the text.
    P.EXIF_UserComment = UserComment(sub.ReadRawData(kTagUserComment));
    P.EXIF_ColorSpace = Int(sub, kTagColorSpace, 0);
    P.EXIF_ExifImageWidth = Int(sub, kTagExifImageWidth, 0);
    P.EXIF_ExifImageHeight = Int(sub, kTagExifImageHeight, 0);
    P.EXIF_WhiteBalance = Int(sub, kTagWhiteBalance, 0);
    P.EXIF_ImageUniqueID = sub.ReadString(kTagImageUniqueID);
    // This pointer sits in the EXIF directory, not in the main one, so it is looked up while sub
    // is loaded. The directory is loaded only to prove that the offset is good; no field is taken
    // from it.
    const int64_t interop = sub.ReadInteger(kTagInteropIFD, 0);
    TVkTIFFIFDReader inter(Main.Stream(), Main.Base());
    inter.Assign(Main);
    if (interop > 0 && inter.LoadIFDAt(static_cast<uint64_t>(interop)))
      Ctx.InteropIFD = static_cast<uint64_t>(interop);
  }
  // The GPS pointer belongs to the main directory, so GPS data is read even when there is no EXIF
  // directory.
  const int64_t gpsAt = Main.ReadInteger(kTagGpsIFD, 0);
  TVkTIFFIFDReader gps(Main.Stream(), Main.Base());
  gps.Assign(Main);
  if (gpsAt > 0 && gps.LoadIFDAt(static_cast<uint64_t>(gpsAt))) {
    Ctx.GpsIFD = static_cast<uint64_t>(gpsAt);
    const std::vector<int64_t> v = gps.ReadArrayIntegers(kGpsVersionID, 4);
    std::string version;
    for (size_t i = 0; i < v.size(); ++i) version += (i ? "." : "") + std::to_string(v[i]);
    P.EXIF_GPSVersionID = version;
    P.EXIF_GPSLatitudeRef = gps.ReadString(kGpsLatitudeRef);
    Dms(gps, kGpsLatitude, P.EXIF_GPSLatitudeDegrees, P.EXIF_GPSLatitudeMinutes,
        P.EXIF_GPSLatitudeSeconds);
    P.EXIF_GPSLongitudeRef = gps.ReadString(kGpsLongitudeRef);
    Dms(gps, kGpsLongitude, P.EXIF_GPSLongitudeDegrees, P.EXIF_GPSLongitudeMinutes,
        P.EXIF_GPSLongitudeSeconds);
    P.EXIF_GPSAltitudeRef = Int(gps, kGpsAltitudeRef, 0);
    P.EXIF_GPSAltitude = gps.ReadURational(kGpsAltitude, 0);
    P.EXIF_GPSDateStamp = gps.ReadString(kGpsDateStamp);
    P.EXIF_GPSMapDatum = gps.ReadString(kGpsMapDatum);
  }
}

void ReadTIFFIptc(const std::vector<uint8_t>& Raw, TIOParams& Params) {
  // Without data IPTC_Info is left as it is.
  if (Raw.empty()) return;
  // The data sets are those of a Photoshop IPTC resource: wrap them as one to parse them.
  std::vector<uint8_t> block(kPhotoshopIdentifier, kPhotoshopIdentifier + 14);
  // A resource header: the signature, the resource number with its high byte first, and two zero
  // bytes that stand for an empty name padded to an even length.
  const uint8_t head[] = {'8', 'B', 'I', 'M', kIptcResourceId >> 8, kIptcResourceId & 0xFF, 0, 0};
  block.insert(block.end(), head, head + sizeof(head));
  const auto n = static_cast<uint32_t>(Raw.size());
  // The length goes out most significant byte first: 300 bytes are written as 00 00 01 2C.
  for (int s = 24; s >= 0; s -= 8) block.push_back(static_cast<uint8_t>(n >> s));
  block.insert(block.end(), Raw.begin(), Raw.end());
  // Resource data is padded to an even length, but n above keeps the unpadded size.
  if (Raw.size() % 2) block.push_back(0);
  ParseIptcApp13(block.data(), block.size(), Params.IPTC_Info);
}

// Fills Ifd but does not write it: the sub-directories go to the stream first and their offsets
// become entries of Ifd, so the caller has to write Ifd's directory afterwards. The result covers
// the two sub-directories only.
bool WriteTIFFExif(TVkTIFFIFDWriter& Ifd, TStream& Stream, int64_t Base, const TIOParams& P) {
  Ifd.WriteString(kTagMake, P.EXIF_Make);
  Ifd.WriteString(kTagModel, P.EXIF_Model);
  Ifd.WriteString(kTagDateTime, P.EXIF_DateTime);
  Ifd.WriteString(kTagArtist, P.EXIF_Artist);
  Ifd.WriteString(kTagCopyright, P.EXIF_Copyright);
  // Both arrays are written only at their full length of 2 and 6 values; an empty or partial one
  // is left out.
  if (P.EXIF_WhitePoint.size() == 2) Ifd.WriteMultiRational(kTagWhitePoint, P.EXIF_WhitePoint);
  if (P.EXIF_PrimaryChromaticities.size() == 6)
    Ifd.WriteMultiRational(kTagPrimaryChromaticities, P.EXIF_PrimaryChromaticities);
  // The Windows rating and XP text tags are left out: TIFF readers other than Windows' warn
  // about them.
  TVkTIFFIFDWriter exif(Stream, Base);
  // Here and below 0 means that a value is not set, which matches the default ReadTIFFExif gives a
  // missing tag. A Flash of 0 is therefore not written and still reads back as 0.
  if (P.EXIF_ExposureTime > 0) exif.WriteSingleRational(kTagExposureTime, P.EXIF_ExposureTime);
  if (P.EXIF_FNumber > 0) exif.WriteSingleRational(kTagFNumber, P.EXIF_FNumber);
  if (P.EXIF_ExposureProgram > 0)
    exif.WriteSingleShort(kTagExposureProgram, static_cast<uint16_t>(P.EXIF_ExposureProgram));
  if (P.EXIF_ISOSpeedRatings > 0)
    exif.WriteSingleShort(kTagISOSpeedRatings, static_cast<uint16_t>(P.EXIF_ISOSpeedRatings));
  // The version tag is exactly four characters without a terminating NUL, so a string of another
  // length is replaced by "0230". It is written unconditionally, so the EXIF directory has at
  // least this entry.
  const std::string version = P.EXIF_ExifVersion.size() == 4 ? P.EXIF_ExifVersion : "0230";
  exif.WriteArrayOfByte(kTagExifVersion, kTiffUndefined,
                        std::vector<uint8_t>(version.begin(), version.end()));
  exif.WriteString(kTagDateTimeOriginal, P.EXIF_DateTimeOriginal);
  exif.WriteString(kTagDateTimeDigitized, P.EXIF_DateTimeDigitized);
  // Tested against 0 and written as a signed rational because the value may be negative; the
  // exposure bias below works the same way, and a bias of -0.5 is kept.
  if (P.EXIF_ShutterSpeedValue != 0)
    exif.WriteSRational(kTagShutterSpeedValue, P.EXIF_ShutterSpeedValue);
  if (P.EXIF_ApertureValue > 0) exif.WriteSingleRational(kTagApertureValue, P.EXIF_ApertureValue);
  if (P.EXIF_ExposureBiasValue != 0)
    exif.WriteSRational(kTagExposureBiasValue, P.EXIF_ExposureBiasValue);
  if (P.EXIF_MaxApertureValue > 0)
    exif.WriteSingleRational(kTagMaxApertureValue, P.EXIF_MaxApertureValue);
  if (P.EXIF_MeteringMode > 0)
    exif.WriteSingleShort(kTagMeteringMode, static_cast<uint16_t>(P.EXIF_MeteringMode));
  if (P.EXIF_LightSource > 0)
    exif.WriteSingleShort(kTagLightSource, static_cast<uint16_t>(P.EXIF_LightSource));
  if (P.EXIF_Flash > 0) exif.WriteSingleShort(kTagFlash, static_cast<uint16_t>(P.EXIF_Flash));
  if (P.EXIF_FocalLength > 0) exif.WriteSingleRational(kTagFocalLength, P.EXIF_FocalLength);
  if (!P.EXIF_UserComment.empty()) {
    // An 8-byte character code, then the text.
    std::vector<uint8_t> c(8 + P.EXIF_UserComment.size(), 0);
    // The vector starts out zeroed, so bytes 5 to 7 already hold the NUL padding of the code. The
    // text "abc" gives 11 bytes in all, with no NUL after it.
    std::memcpy(c.data(), "ASCII", 5);
    std::memcpy(c.data() + 8, P.EXIF_UserComment.data(), P.EXIF_UserComment.size());
    exif.WriteArrayOfByte(kTagUserComment, kTiffUndefined, c);
  }
  if (P.EXIF_ColorSpace > 0)
    exif.WriteSingleShort(kTagColorSpace, static_cast<uint16_t>(P.EXIF_ColorSpace));
  if (P.EXIF_ExifImageWidth > 0)
    exif.WriteSingleLong(kTagExifImageWidth, static_cast<uint32_t>(P.EXIF_ExifImageWidth));
  if (P.EXIF_ExifImageHeight > 0)
    exif.WriteSingleLong(kTagExifImageHeight, static_cast<uint32_t>(P.EXIF_ExifImageHeight));
  if (P.EXIF_WhiteBalance > 0)
    exif.WriteSingleShort(kTagWhiteBalance, static_cast<uint16_t>(P.EXIF_WhiteBalance));
  exif.WriteString(kTagImageUniqueID, P.EXIF_ImageUniqueID);
  // Comes after the last EXIF entry, because the call writes out the collected directory and
  // returns the offset that the main directory needs.
  const uint32_t exifAt = exif.WriteDirectory();
  Ifd.WriteSingleLong(kTagExifIFD, exifAt);

  // Without a latitude or longitude reference there is no GPS directory at all, whatever the
  // coordinates, altitude or date hold.
  if (!P.EXIF_GPSLatitudeRef.empty() || !P.EXIF_GPSLongitudeRef.empty()) {
    TVkTIFFIFDWriter gps(Stream, Base);
    gps.WriteArrayOfByte(kGpsVersionID, kTiffByte, {2, 2, 0, 0});
    gps.WriteString(kGpsLatitudeRef, P.EXIF_GPSLatitudeRef);
    gps.WriteMultiRational(kGpsLatitude, {P.EXIF_GPSLatitudeDegrees, P.EXIF_GPSLatitudeMinutes,
                                          P.EXIF_GPSLatitudeSeconds});
    gps.WriteString(kGpsLongitudeRef, P.EXIF_GPSLongitudeRef);
    gps.WriteMultiRational(kGpsLongitude, {P.EXIF_GPSLongitudeDegrees, P.EXIF_GPSLongitudeMinutes,
                                           P.EXIF_GPSLongitudeSeconds});
    gps.WriteArrayOfByte(kGpsAltitudeRef, kTiffByte, {static_cast<uint8_t>(P.EXIF_GPSAltitudeRef)});
    gps.WriteSingleRational(kGpsAltitude, P.EXIF_GPSAltitude);
    gps.WriteString(kGpsMapDatum, P.EXIF_GPSMapDatum);
    gps.WriteString(kGpsDateStamp, P.EXIF_GPSDateStamp);
    const uint32_t gpsAt = gps.WriteDirectory();
    Ifd.WriteSingleLong(kTagGpsIFD, gpsAt);
    // A failed GPS write ends here; otherwise the EXIF writer's state decides the result.
    if (!gps.Ok()) return false;
  }
  return exif.Ok();
}

}  // namespace tessaly
