// The system's millisecond counter: monotonic, wraps after 2^32 ms. One
// definition serves the window layer and the device (platform/device_clock.h).
#pragma once

#include "platform/device_clock.h"
