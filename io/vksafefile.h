// Saving without destroying: a writer runs into a temporary file beside the target, which
// replaces the target only when the writer succeeded.
#pragma once

#include <functional>
#include <string>

namespace tessaly {

class TStream;

// Runs Write on a new temporary file in FileName's folder. When Write raised, set *Aborting, or
// (with EmptyIsFailure) wrote nothing, the temporary is removed and an existing FileName stays
// as it was; otherwise the temporary is renamed over FileName (keeping its permissions). False
// with Error set to the reason (empty when the writer failed without raising).
bool WriteThroughTemporary(const std::string& FileName, const std::function<void(TStream&)>& Write,
                           bool EmptyIsFailure, const bool* Aborting, std::string* Error);

}  // namespace tessaly
