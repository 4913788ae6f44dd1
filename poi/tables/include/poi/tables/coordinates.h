// Coordinates at the library's interface are doubles in degrees; stored ones
// are 32-bit integers in units of 1e-7 degree (x longitude, y latitude).
#pragma once

#include <cmath>
#include <cstdint>

namespace poi {

// degrees x 10 000 000, truncated toward zero. False for a value that no
// 32-bit integer holds (and for NaN).
inline bool DegreesToUnits(double degrees, int32_t* units) {
  const double scaled = std::trunc(degrees * 10000000.0);
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return false;
  *units = static_cast<int32_t>(scaled);
  return true;
}

inline double UnitsToDegrees(int32_t units) { return units * 0.0000001; }

}  // namespace poi
