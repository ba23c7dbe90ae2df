// What every codec header needs: the stream, bitmap, parameter and progress types.
//
// Conventions of the codec entry points (XxxReadStream / XxxWriteStream):
// - they work at the stream's current position and take the bitmap, the TIOParams and the
//   TProgressRec by reference, in the parameter order of the codec's own declaration;
// - a reader allocates the bitmap itself, after CheckImageAllocation (io/vkiolimits.h) agreed to
//   the size the file claims; a transparency mask it finds goes to Mask as a vk8g TVkBitmap of
//   the image size (255 opaque), which the component turns into the alpha channel;
// - failure is reported with Progress.Fail("reason"), never by throwing: the component's
//   Aborting flag is then set and the reason becomes TVarnokeIO::LastError();
// - long loops call Progress.Report(percent) and stop when Progress.IsAborting().
#pragma once

#include <cstdint>
#include <memory>

#include "io/ioparams.h"
#include "io/vkiolimits.h"
#include "io/vkprogress.h"

namespace tessaly {

class TStream;
class TVkBitmap;

// An 8-bit transparency mask handed from a reader to the component (null when none).
using TIOMaskPtr = std::unique_ptr<TVkBitmap>;

}  // namespace tessaly
