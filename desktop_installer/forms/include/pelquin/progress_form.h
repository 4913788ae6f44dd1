// The copy progress form: a bar over a progress range and a Cancel button.
//
// The form observes the range while it is open: every change recomputes the
// fill, and a fill that moved far enough (or long enough after the last
// paint, progress_bar.h) is drawn at once, after which the backend handles
// what is pending, so the Cancel button works during a long copy. Cancel, or
// a request to quit, sets the range's cancel flag. There is no modal loop:
// the copy drives the form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/ref_object.h"
#include "localisation/language_manager.h"
#include "pelquin/progress_bar.h"
#include "pelquin/progress_range.h"
#include "platform/forms.h"

namespace pelquin {

class CRAPIProgressForm final : private platform::FormEvents, private CProgressRange::Observer {
 public:
  // Milliseconds of a steady clock.
  using Clock = std::function<uint64_t()>;
  static uint64_t SteadyMilliseconds();

  // Observes `range` and clears its cancel flag.
  CRAPIProgressForm(fw::CLanguageManager& languages, platform::FormsBackend& backend,
                    fw::CRef<CProgressRange> range, Clock clock = &SteadyMilliseconds);
  ~CRAPIProgressForm();
  CRAPIProgressForm(const CRAPIProgressForm&) = delete;
  CRAPIProgressForm& operator=(const CRAPIProgressForm&) = delete;

  // Shows the form with the bar at the range's position.
  void Show();
  // Closes the form and stops observing.
  void Close();
  // True iff the user pressed Cancel.
  bool Cancelled() const { return cancelled_; }

 private:
  void Pressed(const std::string& control) override;
  void Toggled(const std::string&, bool) override {}
  void CloseRequested() override;
  void RangeChanged(CProgressRange& range) override;
  void Paint(uint64_t now);

  fw::CLanguageManager& languages_;
  platform::FormsBackend& backend_;
  fw::CRef<CProgressRange> range_;
  Clock clock_;
  std::unique_ptr<platform::FormView> view_;
  platform::FormRect frame_;
  RepaintLimit limit_;
  bool observing_ = false;
  bool cancelled_ = false;
};

}  // namespace pelquin
