// Little-endian loads and stores for the on-disk structures.
#pragma once

#include "platform/byte_order.h"

namespace poi {

using platform::LoadI32;
using platform::LoadU16;
using platform::LoadU32;
using platform::LoadU64;
using platform::StoreI32;
using platform::StoreU16;
using platform::StoreU32;
using platform::StoreU64;

}  // namespace poi
