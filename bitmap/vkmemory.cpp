/*
 * Passes heap requests through one gate, TryAlloc, where the installed hook can refuse them before
 * malloc is reached.
 */
#include "bitmap/vkmemory.h"

#include <cstdlib>
#include <limits>

namespace tessaly {

namespace {

TVkAllocFailHook& FailHook() {
  static TVkAllocFailHook hook;
  return hook;
}

void* TryAlloc(int64_t size, TVkMemoryAllocator allocator) {
  if (FailHook() && FailHook()(size, allocator)) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

}  // namespace

void* VkAllocMem(int64_t size, TVkMemoryAllocator allocator) {
  if (size <= 0 || static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max() / 2)
    return nullptr;
  if (allocator != vkmaAuto) return TryAlloc(size, allocator);
  if (size >= kVkAutoSystemThreshold) return TryAlloc(size, vkmaSystem);
  // A request below the threshold gets two tries, so a hook has to refuse both allocators to make
  // it fail.
  void* p = TryAlloc(size, vkmaVCL);
  return p ? p : TryAlloc(size, vkmaSystem);
}

void VkFreeMem(void* p) {
  std::free(p);
}

std::vector<uint8_t*> VkAllocFragments(int64_t count, int64_t size) {
  std::vector<uint8_t*> frags;
  for (int64_t i = 0; i < count; ++i) {
    auto* p = static_cast<uint8_t*>(VkAllocMem(size, vkmaSystem));
    if (!p) {
      for (uint8_t* q : frags) VkFreeMem(q);
      return {};
    }
    frags.push_back(p);
  }
  // A count of zero or less also answers with an empty vector, which a caller cannot tell from a
  // failure.
  return frags;
}

void SetVkAllocFailHook(TVkAllocFailHook hook) {
  FailHook() = std::move(hook);
}

}  // namespace tessaly
