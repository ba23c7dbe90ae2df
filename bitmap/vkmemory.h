// Raw memory for pixel blocks, with a hook that lets tests make allocations fail.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tessaly {

enum TVkMemoryAllocator : uint8_t { vkmaVCL = 0, vkmaSystem = 1, vkmaAuto = 2 };

// Requests of this size or more go to system memory under vkmaAuto.
constexpr int64_t kVkAutoSystemThreshold = 1048576;

// Size bytes from the allocator, or nullptr when none can be had (or size is not positive).
// Every allocator is the ordinary heap here; vkmaAuto retries once as system memory.
void* VkAllocMem(int64_t size, TVkMemoryAllocator allocator);
void VkFreeMem(void* p);

// count blocks of size bytes from system memory, all or none: when one cannot be had the others
// are freed and the answer is empty.
std::vector<uint8_t*> VkAllocFragments(int64_t count, int64_t size);

// Called before every allocation with its size and allocator; answering true makes it fail.
using TVkAllocFailHook = std::function<bool(int64_t size, TVkMemoryAllocator allocator)>;
void SetVkAllocFailHook(TVkAllocFailHook hook);

}  // namespace tessaly
