// The progress of a long copy: a position inside a range, a cancel request,
// and the observers that show it (the progress form).
//
// Every change notifies all observers at once, unless it happens inside a
// Begin/End update bracket: then the observers hear once, at the outermost
// End, and only when something changed. Observers are borrowed; one that is
// destroyed first removes itself. Single-threaded.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ref_object.h"

namespace pelquin {

class CProgressRange;

class CProgressObserver {
 public:
  // The range changed (position, bounds or cancel request).
  virtual void ProgressChanged(CProgressRange& range) = 0;

 protected:
  ~CProgressObserver() = default;
};

// Reference counted: a new range starts with count 0 (hold it in a CRef).
class CProgressRange final : public fw::CRefObject {
 public:
  // Position at `minimum`; step 1. A maximum below the minimum is raised to it.
  CProgressRange(int64_t minimum, int64_t maximum);

  int64_t minimum() const { return minimum_; }
  int64_t maximum() const { return maximum_; }
  int64_t step() const { return step_; }
  int64_t position() const { return position_; }
  bool cancel_requested() const { return cancel_; }

  // New bounds; the position is clamped into them.
  void SetRange(int64_t minimum, int64_t maximum);
  // The multiplier of Advance.
  void SetStep(int64_t step);
  // Clamped into [minimum, maximum].
  void SetPosition(int64_t position);
  // position += step * n, clamped into the range.
  void Advance(int64_t n);
  // Nothing happens when the flag is unchanged.
  void SetCancel(bool cancel);

  void BeginUpdate();
  void EndUpdate();

  void AddObserver(CProgressObserver* observer);
  void RemoveObserver(CProgressObserver* observer);

 private:
  ~CProgressRange() override = default;
  void Changed();

  int64_t minimum_;
  int64_t maximum_;
  int64_t step_ = 1;
  int64_t position_;
  bool cancel_ = false;
  int update_depth_ = 0;
  bool change_pending_ = false;
  std::vector<CProgressObserver*> observers_;
};

}  // namespace pelquin
