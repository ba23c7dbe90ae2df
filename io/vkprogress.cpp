#include "io/vkprogress.h"

namespace tessaly {

void FailPendingCodec(const TProgressRec& Progress, const char* FormatName, bool Writing) {
  Progress.Fail(std::string(FormatName) + (Writing ? " writing" : " reading") +
                " is not available yet");
}

void FailUnsupportedFormat(const TProgressRec& Progress, const std::string& FormatName,
                           bool Writing) {
  Progress.Fail(FormatName + (Writing ? " writing" : " reading") +
                " is not supported by this build");
}

}  // namespace tessaly
