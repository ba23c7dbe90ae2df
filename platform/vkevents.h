// Event types shared by the engine's components; Sender points to the object raising it.
#pragma once

#include <functional>

namespace tessaly {

using TNotifyEvent = std::function<void(void* Sender)>;
// Percent runs 0..100.
using TVkProgressEvent = std::function<void(void* Sender, int Percent)>;

}  // namespace tessaly
