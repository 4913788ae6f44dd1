// A range of progress that the copy advances and the progress form shows.
//
// The position always lies within [minimum, maximum]. Every change (of the
// bounds, the position or the cancel flag) notifies the observers at once,
// unless it happens inside a Begin/End update bracket: then one notification
// follows the outermost End, and only when something changed. A new range
// starts with count 0 (hold it in a CRef). Used from one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ref_object.h"

namespace pelquin {

class CProgressRange : public fw::CRefObject {
 public:
  class Observer {
   public:
    virtual void RangeChanged(CProgressRange& range) = 0;

   protected:
    ~Observer() = default;
  };

  // A maximum below the minimum is raised to it.
  CProgressRange(int64_t minimum, int64_t maximum, int64_t step = 1);

  int64_t Minimum() const { return minimum_; }
  int64_t Maximum() const { return maximum_; }
  int64_t Step() const { return step_; }
  int64_t Position() const { return position_; }
  bool CancelRequested() const { return cancel_; }

  // New bounds; the position is clamped into them.
  void SetRange(int64_t minimum, int64_t maximum);
  // Clamped into [minimum, maximum].
  void SetPosition(int64_t position);
  // position + step * count, clamped (saturating, never past the bounds).
  void Advance(int64_t count);
  void SetCancel(bool cancel);

  void BeginUpdate();
  void EndUpdate();
  // Observers are borrowed; remove one before it dies.
  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

 protected:
  ~CProgressRange() override = default;

 private:
  void Changed();

  int64_t minimum_;
  int64_t maximum_;
  int64_t step_;
  int64_t position_;
  bool cancel_ = false;
  int update_depth_ = 0;
  bool change_pending_ = false;
  std::vector<Observer*> observers_;
};

}  // namespace pelquin
