// Clocks of the emulated device.
//
// The device's local clock is the host's local wall clock plus an offset that
// the device keeps (setting the device's time never touches the host's). The
// tick count is a monotonic millisecond counter.
#pragma once

#include <cstdint>

namespace platform {

// Eight 16-bit fields as the device's system time record has them.
struct LocalTime {
  uint16_t year;
  uint16_t month;        // 1-12
  uint16_t day_of_week;  // 0 = Sunday
  uint16_t day;          // 1-31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

// Milliseconds since 1970-01-01 00:00 of a wall clock, as if it were UTC.
int64_t HostLocalMilliseconds();
// Replaces the host clock (tests); null restores it.
void SetHostClockForTesting(int64_t (*clock)());

LocalTime LocalTimeFromMilliseconds(int64_t ms);
// False for a record that names no real moment (month 13, 30 February, ...);
// the day of the week is not checked.
bool MillisecondsFromLocalTime(const LocalTime& time, int64_t* ms);

// Milliseconds of a monotonic clock, wrapping at 2^32.
uint32_t TickCount();

}  // namespace platform
