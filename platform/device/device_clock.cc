/*
 * Supplies local wall-clock time as milliseconds since 1970 with the zone offset folded in,
 * converts such counts to and from calendar fields, and gives a wrapping monotonic tick count.
 * HostLocalMilliseconds reads the host clock unless SetHostClockForTesting has installed a
 * replacement. The two conversion functions share the civil-date helpers, and
 * MillisecondsFromLocalTime round-trips its date through them to reject days a month lacks.
 */
#include "platform/device_clock.h"

#include <time.h>

#include <atomic>

namespace platform {
namespace {

// Test override for HostLocalMilliseconds, where null means the host clock is read; being atomic,
// installing and reading it from different threads does not race.
std::atomic<int64_t (*)()> g_clock{nullptr};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  // Eras are 400-year blocks of 146097 days, and subtracting 399 makes the division floor for
  // negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

// Rounds toward negative infinity: FloorDiv(-1, 86400000) is 0 - 1 = -1, so a moment just before
// 1970 falls on 1969-12-31 rather than on day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t HostLocalMilliseconds() {
  if (auto clock = g_clock.load()) return clock();
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  // Adding tm_gmtoff shifts the UTC seconds into local time, so the result counts local
  // milliseconds as if the zone were UTC.
  return (int64_t{now.tv_sec} + local.tm_gmtoff) * 1000 + now.tv_nsec / 1000000;
}

void SetHostClockForTesting(int64_t (*clock)()) { g_clock.store(clock); }

LocalTime LocalTimeFromMilliseconds(int64_t ms) {
  const int64_t days = FloorDiv(ms, 86400000);
  const int64_t in_day = ms - days * 86400000;
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  LocalTime t;
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint16_t>(m);
  // With Sunday as 0, day 0 gives (0 + 11) % 7 = 4 and day -1 gives (-1 + 11) % 7 = 3; the +11
  // keeps the remainder of negative days non-negative.
  t.day_of_week = static_cast<uint16_t>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  t.day = static_cast<uint16_t>(d);
  t.hour = static_cast<uint16_t>(in_day / 3600000);
  t.minute = static_cast<uint16_t>(in_day / 60000 % 60);
  t.second = static_cast<uint16_t>(in_day / 1000 % 60);
  t.milliseconds = static_cast<uint16_t>(in_day % 1000);
  return t;
}

bool MillisecondsFromLocalTime(const LocalTime& t, int64_t* ms) {
  // day_of_week is neither checked nor used, since the date alone fixes the day.
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 ||
      t.minute > 59 || t.second > 59 || t.milliseconds > 999) {
    return false;
  }
  const int64_t days = DaysFromCivil(t.year, t.month, t.day);
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  if (m != t.month || d != t.day) return false;  // 30 February and the like
  *ms = ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.milliseconds;
  return true;
}

uint32_t TickCount() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The cast keeps only the low 32 bits, so the count wraps to zero about every 49.7 days.
  return static_cast<uint32_t>(int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000);
}

}  // namespace platform
