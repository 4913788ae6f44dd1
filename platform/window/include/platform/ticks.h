// The system's millisecond counter: monotonic, wraps after 2^32 ms.
#pragma once

#include <cstdint>

namespace platform {

uint32_t TickCount();

}  // namespace platform
