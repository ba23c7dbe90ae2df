// The progress and abort record handed to every reader and writer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vkevents.h"

namespace tessaly {

// Why an operation failed, beside the message that names the numbers. Lets callers tell "rows
// kept, file cut short" from "not an image".
enum TIOErrorCause : uint8_t {
  iecNone,         // no failure
  iecTruncated,    // the data ends before the image does
  iecInvalid,      // the data breaks the format's rules (not an image of this kind)
  iecTooLarge,     // a size beyond the allocation guard's limit or the bytes available
  iecUnsupported,  // a valid form this build does not read or write
  iecIOError,      // reading or writing the medium failed (disk full, permission)
  iecAborted,      // stopped by the caller through the progress event
};

// Filled by the component before each operation. A codec reports progress with Report, stops
// early when IsAborting() turns True, and reports its own failure with Fail, which sets the
// component's Aborting flag and records the reason for the caller (TVarnokeIO::LastError).
struct TProgressRec {
  TVkProgressEvent OnProgress;
  void* Sender = nullptr;
  int val = 0;
  int tot = 0;
  double per1 = 0;
  double per2 = 0;
  bool* Aborting = nullptr;             // the component's flag; never null while a codec runs
  std::string* ErrorText = nullptr;     // where Fail puts the reason; may be null
  TIOErrorCause* ErrorCause = nullptr;  // where Fail puts the cause; may be null

  bool IsAborting() const { return Aborting != nullptr && *Aborting; }
  // Calls OnProgress when assigned.
  void Report(int percent) const {
    if (OnProgress) OnProgress(Sender, percent);
  }
  // Sets Aborting and keeps the first reason (and its cause) given since the operation started.
  void Fail(TIOErrorCause cause, const std::string& reason) const {
    if (Aborting != nullptr) *Aborting = true;
    if (ErrorText != nullptr && ErrorText->empty()) {
      *ErrorText = reason;
      if (ErrorCause != nullptr) *ErrorCause = cause;
    }
  }
  void Fail(const std::string& reason) const { Fail(iecInvalid, reason); }
};

// The failure (iecUnsupported) of a format whose codec is not part of this build yet:
// "<name> reading is not available yet" (or writing); or not at all: "<name> reading is not
// supported by this build".
void FailPendingCodec(const TProgressRec& Progress, const std::string& FormatName, bool Writing);
void FailUnsupportedFormat(const TProgressRec& Progress, const std::string& FormatName,
                           bool Writing);
// The short name of a cause for messages and JSON: "truncated", "invalid", "too large",
// "unsupported", "I/O error", "aborted" ("" for iecNone).
const char* ErrorCauseName(TIOErrorCause Cause);

}  // namespace tessaly
