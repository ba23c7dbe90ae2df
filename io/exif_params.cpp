/*
 * Carries the EXIF values between TVkExifFields and TIOParams, one way after parsing a block and
 * the other to hand them back as one struct.
 */
#include "io/exif_params.h"

namespace tessaly {

bool ReadExifIntoParams(const uint8_t* data, size_t size, TIOParams& Params) {
  TVkExifFields f;
  if (!ParseExifBlock(data, size, f)) return false;
  Params.EXIF_HasEXIFData = true;
  Params.EXIF_XResolution = f.XResolution;
  Params.EXIF_YResolution = f.YResolution;
  Params.EXIF_ResolutionUnit = f.ResolutionUnit;
  Params.EXIF_Orientation = f.Orientation;
  return true;
}

TVkExifFields ExifFieldsOf(const TIOParams& Params) {
  // Filled by position, so the order must follow TVkExifFields.
  return TVkExifFields{Params.EXIF_XResolution, Params.EXIF_YResolution, Params.EXIF_ResolutionUnit,
                       Params.EXIF_Orientation};
}

}  // namespace tessaly
