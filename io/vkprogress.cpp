/*
 * Builds the fixed wording for formats that cannot be read or written, and names failure causes.
 * Both Fail functions mark the operation as aborted through the record, which keeps their text
 * only if no earlier reason was given.
 */
#include "io/vkprogress.h"

namespace tessaly {

void FailPendingCodec(const TProgressRec& Progress, const std::string& FormatName, bool Writing) {
  Progress.Fail(iecUnsupported,
                FormatName + (Writing ? " writing" : " reading") + " is not available yet");
}

void FailUnsupportedFormat(const TProgressRec& Progress, const std::string& FormatName,
                           bool Writing) {
  Progress.Fail(iecUnsupported, FormatName + (Writing ? " writing" : " reading") +
                                    " is not supported by this build");
}

const char* ErrorCauseName(TIOErrorCause Cause) {
  switch (Cause) {
    case iecNone:
      return "";
    case iecTruncated:
      return "truncated";
    case iecInvalid:
      return "invalid";
    case iecTooLarge:
      return "too large";
    case iecUnsupported:
      return "unsupported";
    case iecIOError:
      return "I/O error";
    case iecAborted:
      return "aborted";
  }
  // Reached for a value outside the enum; with no default label, compilers can warn about a cause
  // left out above.
  return "";
}

}  // namespace tessaly
