/*
 * Keeps periodic timers for screen items, each with its period and the time it last fired, and
 * derives the display worker's tick from them. The constructor adds one entry with no item and
 * kDefaultPeriod.
 */
#include "ui/timer_table.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace fw {

CTimerTable::CTimerTable(uint32_t now) { entries_.push_back({nullptr, kDefaultPeriod, now}); }

void CTimerTable::Add(CScreenItem* item, int32_t period, uint32_t now) {
  assert(period > 0 && "a timer period must be above 0");
  entries_.push_back({item, period, now});
}

bool CTimerTable::Remove(CScreenItem* item) {
  // Removes every entry for the item and reports whether any existed.
  return std::erase_if(entries_, [&](const Entry& e) { return e.item == item; }) > 0;
}

bool CTimerTable::Has(const CScreenItem* item) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.item == item; });
}

int32_t CTimerTable::WorkerPeriod() const {
  // The list can only be empty after Remove(nullptr) has dropped the initial entry.
  if (entries_.empty()) return 125;
  int32_t divisor = 0;
  // The tick is the gcd of all periods, quartered, and at least 1. For example, periods 500 and
  // 300 give gcd 100 and a tick of 25 ms.
  for (const Entry& e : entries_) divisor = std::gcd(divisor, e.period);
  return std::max(divisor / 4, 1);
}

std::vector<CScreenItem*> CTimerTable::TakeDue(uint32_t now) {
  std::vector<CScreenItem*> due;
  for (Entry& e : entries_) {
    // Unsigned difference: right across the wrap of the millisecond counter.
    if (now - e.last >= static_cast<uint32_t>(e.period)) {
      // last is set to now rather than advanced by one period, so a late check fires once and the
      // next period counts from that check.
      e.last = now;
      due.push_back(e.item);
    }
  }
  return due;
}

}  // namespace fw
