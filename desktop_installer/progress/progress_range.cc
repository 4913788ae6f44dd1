/*
 * Implements CProgressRange. Each setter clamps its input, compares the result with the current
 * state and calls Changed only on a real change. Changed either marks a pending change inside a
 * Begin/End bracket or tells a copy of the observer list.
 */
#include "pelquin/progress_range.h"

#include <algorithm>

namespace pelquin {

CProgressRange::CProgressRange(int64_t minimum, int64_t maximum, int64_t step)
    : minimum_(minimum), maximum_(std::max(minimum, maximum)), step_(step), position_(minimum) {}

void CProgressRange::SetRange(int64_t minimum, int64_t maximum) {
  maximum = std::max(minimum, maximum);
  const int64_t position = std::clamp(position_, minimum, maximum);
  // A call that changes nothing sends no notification.
  if (minimum == minimum_ && maximum == maximum_ && position == position_) return;
  minimum_ = minimum;
  maximum_ = maximum;
  position_ = position;
  Changed();
}

void CProgressRange::SetPosition(int64_t position) {
  position = std::clamp(position, minimum_, maximum_);
  if (position == position_) return;
  position_ = position;
  Changed();
}

void CProgressRange::Advance(int64_t count) {
  // The sum is computed in 128 bits so that step times count cannot overflow. For example, step 3
  // times INT64_MAX is clamped to the maximum instead of wrapping.
  const __int128 wanted = static_cast<__int128>(position_) + static_cast<__int128>(step_) * count;
  // The value is clamped before it is narrowed back to 64 bits, so the cast never loses bits.
  SetPosition(static_cast<int64_t>(std::clamp<__int128>(wanted, minimum_, maximum_)));
}

void CProgressRange::SetCancel(bool cancel) {
  if (cancel == cancel_) return;
  cancel_ = cancel;
  Changed();
}

void CProgressRange::BeginUpdate() { ++update_depth_; }

void CProgressRange::EndUpdate() {
  // An unbalanced EndUpdate is ignored, and the depth never goes below zero.
  if (update_depth_ == 0) return;
  // Only the outermost End with a pending change notifies, and it does so once.
  if (--update_depth_ > 0 || !change_pending_) return;
  change_pending_ = false;
  Changed();
}

void CProgressRange::AddObserver(Observer* observer) { observers_.push_back(observer); }

void CProgressRange::RemoveObserver(Observer* observer) { std::erase(observers_, observer); }

void CProgressRange::Changed() {
  if (update_depth_ > 0) {
    change_pending_ = true;
    return;
  }
  // An observer may remove itself while it is told.
  for (Observer* observer : std::vector<Observer*>(observers_)) {
    // The copy is checked against the live list, so an observer that an earlier observer removed
    // in this same round is not told.
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
      observer->RangeChanged(*this);
  }
}

}  // namespace pelquin
