// Saving without destroying: a writer runs into a temporary file beside the target, which
// replaces the target only when the writer succeeded and every byte is on the disk.
#pragma once

#include <functional>
#include <string>

namespace tessaly {

class TStream;

// Runs Write and stores what it wrote as FileName.
// - A new or regular FileName: Write goes to a temporary file in FileName's folder that has no
//   name while it is written (where the file system allows), so that a run killed meanwhile
//   leaves nothing behind. It is flushed, synced and checked, then renamed over FileName
//   (keeping FileName's permissions).
// - An existing device or FIFO: Write goes to memory, which is then written to FileName
//   directly; the device is never replaced. The null device gets nothing (the bytes are only
//   counted). A folder or socket is refused.
// When Write raised, set *Aborting, failed a write, or (with EmptyIsFailure) wrote nothing, the
// temporary is removed and an existing FileName stays as it was. False with Error set to the
// reason (left empty when the writer failed without raising; *Aborting then tells why).
bool WriteThroughTemporary(const std::string& FileName, const std::function<void(TStream&)>& Write,
                           bool EmptyIsFailure, const bool* Aborting, std::string* Error);

}  // namespace tessaly
