#include "pelquin/progress_range.h"

#include <algorithm>
#include <limits>

namespace pelquin {
namespace {

int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

int64_t SaturatingMultiply(int64_t a, int64_t b) {
  int64_t product;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace

CProgressRange::CProgressRange(int64_t minimum, int64_t maximum)
    : minimum_(minimum), maximum_(std::max(minimum, maximum)), position_(minimum) {}

void CProgressRange::SetRange(int64_t minimum, int64_t maximum) {
  maximum = std::max(minimum, maximum);
  const int64_t position = std::clamp(position_, minimum, maximum);
  if (minimum == minimum_ && maximum == maximum_ && position == position_) return;
  minimum_ = minimum;
  maximum_ = maximum;
  position_ = position;
  Changed();
}

void CProgressRange::SetStep(int64_t step) { step_ = step; }

void CProgressRange::SetPosition(int64_t position) {
  position = std::clamp(position, minimum_, maximum_);
  if (position == position_) return;
  position_ = position;
  Changed();
}

void CProgressRange::Advance(int64_t n) {
  SetPosition(SaturatingAdd(position_, SaturatingMultiply(step_, n)));
}

void CProgressRange::SetCancel(bool cancel) {
  if (cancel == cancel_) return;
  cancel_ = cancel;
  Changed();
}

void CProgressRange::BeginUpdate() { ++update_depth_; }

void CProgressRange::EndUpdate() {
  if (update_depth_ == 0) return;
  if (--update_depth_ == 0 && change_pending_) {
    change_pending_ = false;
    Changed();
  }
}

void CProgressRange::AddObserver(CProgressObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void CProgressRange::RemoveObserver(CProgressObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CProgressRange::Changed() {
  if (update_depth_ > 0) {
    change_pending_ = true;
    return;
  }
  // An observer may remove itself (or another) while it is told.
  const std::vector<CProgressObserver*> told = observers_;
  for (CProgressObserver* observer : told) {
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
      observer->ProgressChanged(*this);
    }
  }
}

}  // namespace pelquin
