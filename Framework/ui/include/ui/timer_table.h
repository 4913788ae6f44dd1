// The display manager's timers: entries of (item or none, period, time of
// the last firing), and the worker period they call for.
#pragma once

#include <cstdint>
#include <vector>

namespace fw {

class CScreenItem;

class CTimerTable {
 public:
  // The default entry (no item, kDefaultPeriod), last fired at `now`.
  explicit CTimerTable(uint32_t now);

  static constexpr int32_t kDefaultPeriod = 500;

  // Appends (item, period, now); `period` must be above 0.
  void Add(CScreenItem* item, int32_t period, uint32_t now);
  // Removes every entry of `item`; false when it had none.
  bool Remove(CScreenItem* item);
  bool Has(const CScreenItem* item) const;

  // The greatest common divisor of all periods divided by 4, at least 1;
  // 125 for an empty table.
  int32_t WorkerPeriod() const;

  // The entries due at `now` (period elapsed since the last firing), in
  // table order; each gets `now` as its last firing. Null stands for the
  // default entry.
  std::vector<CScreenItem*> TakeDue(uint32_t now);

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

 private:
  struct Entry {
    CScreenItem* item;
    int32_t period;
    uint32_t last;
  };
  std::vector<Entry> entries_;
};

}  // namespace fw
