// The detection tests of the rows in foreign_row.cpp.
#pragma once

#include "io/vkiotypes.h"

namespace tessaly {

class TStream;

TIOFileType SniffHDPhoto(TStream& Stream);
TIOFileType SniffDicom(TStream& Stream);
TIOFileType SniffJp2(TStream& Stream);
TIOFileType SniffJ2k(TStream& Stream);
TIOFileType SniffAvi(TStream& Stream);
TIOFileType SniffWmf(TStream& Stream);
TIOFileType SniffEmf(TStream& Stream);
TIOFileType SniffPsd(TStream& Stream);
TIOFileType SniffSvg(TStream& Stream);

}  // namespace tessaly
