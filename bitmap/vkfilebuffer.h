// The temporary-file store of a bitmap: one file (or memory stream) and the row windows handed
// out from it. A window is a separate buffer holding a copy of some bytes of the file; it is
// written back on release when it was taken for writing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vkset.h"

namespace tessaly {

class TStream;

enum TVkDataAccessItem : uint8_t { vkdRead = 0, vkdWrite = 1 };
using TVkDataAccess = TSet<TVkDataAccessItem, uint8_t>;
inline constexpr TVkDataAccess kVkReadWrite{vkdRead, vkdWrite};

class TVkFileBuffer {
 public:
  TVkFileBuffer();
  ~TVkFileBuffer();
  TVkFileBuffer(const TVkFileBuffer&) = delete;
  TVkFileBuffer& operator=(const TVkFileBuffer&) = delete;

  // Creates the store of InSize bytes, freeing a previous one. The file is created as
  // <TempPath or system temp folder><Descriptor>-<8 upper-case hex digits>.tmp and removed from
  // the folder at once (its data lives until the store is freed or the process ends); its disk
  // space is reserved, so a store that does not fit fails here. Without UseDisk a memory stream
  // stands in. Errors are absorbed: the answer is False.
  bool AllocateFile(const std::string& Descriptor, bool UseDisk, int64_t InSize);
  // A window of InSize bytes at InPos, filled from the file when DataAccess has vkdRead;
  // nullptr when no memory can be had or no file is allocated.
  uint8_t* Map(TVkDataAccess DataAccess, int64_t InSize, int64_t InPos);
  // Writes the window back when it was taken with vkdWrite, then frees it. nullptr: nothing.
  void UnMap(uint8_t* window);
  // Releases every window, the most recent first.
  void UnMapAll();
  // Copies InSize bytes at InPos of this store to the same place in Dest.
  void CopyTo(TVkFileBuffer& Dest, int64_t InSize, int64_t InPos);
  // Writes Size bytes of Source at DestPos.
  void CopyFrom(const void* Source, int64_t Size, int64_t DestPos);
  // Reads Size bytes at Pos into Dest (missing bytes are left alone).
  void ReadAt(void* Dest, int64_t Size, int64_t Pos);
  // Releases all windows and closes the stream, which frees the file's data.
  void DeAllocate();

  bool IsAllocated() const { return fStream != nullptr; }
  const std::string& FileName() const { return fFileName; }
  int WindowCount() const { return static_cast<int>(fWindows.size()); }

 private:
  struct Window {
    int64_t pos;
    int64_t size;
    uint8_t* ptr;
    TVkDataAccess access;
  };
  void Release(size_t index);

  std::string fFileName;
  std::unique_ptr<TStream> fStream;
  std::vector<Window> fWindows;
};

}  // namespace tessaly
