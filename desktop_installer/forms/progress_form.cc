/*
 * Ties a progress range to its form. The constructor registers as the range's observer and clears
 * its cancel flag, and Show opens the view and paints once. Each RangeChanged recomputes the fill
 * and, when RepaintLimit allows, paints and then pumps the backend so pending clicks arrive. A
 * Cancel press, a close request or a Pump returning false sets the range's cancel flag, which the
 * copying code reads. Close, which the destructor also runs, unregisters the form and closes the
 * view.
 */
#include "pelquin/progress_form.h"

#include <chrono>

#include "pelquin/form_layouts.h"
#include "pelquin/form_texts.h"

namespace pelquin {

uint64_t CRAPIProgressForm::SteadyMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

CRAPIProgressForm::CRAPIProgressForm(fw::CLanguageManager& languages,
                                     platform::FormsBackend& backend,
                                     fw::CRef<CProgressRange> range, Clock clock)
    : languages_(languages), backend_(backend), range_(std::move(range)), clock_(std::move(clock)) {
  range_->AddObserver(this);
  observing_ = true;
  // Without this, a flag set before this form existed would cancel the copy at once.
  range_->SetCancel(false);
  for (const ControlSpec& c : ProgressFormSpec().controls) {
    if (c.kind == platform::ControlKind::kProgressBar) frame_ = c.rect;
  }
}

CRAPIProgressForm::~CRAPIProgressForm() { Close(); }

void CRAPIProgressForm::Show() {
  // A second Show is ignored while the view exists.
  if (view_) return;
  view_ = backend_.Open(DescribeForm(ProgressFormSpec(), languages_), *this);
  Paint(clock_());
  // Pump returning false is a request to quit. It cancels the range but leaves cancelled_ false.
  if (!backend_.Pump()) range_->SetCancel(true);
}

void CRAPIProgressForm::Close() {
  if (observing_) {
    range_->RemoveObserver(this);
    observing_ = false;
  }
  if (view_) {
    view_->Close();
    view_.reset();
  }
}

void CRAPIProgressForm::Pressed(const std::string& control) {
  if (control != kCancelButton) return;
  cancelled_ = true;
  range_->SetCancel(true);
}

// The form has no close box; a close that comes all the same (from the window
// manager) is taken as Cancel rather than leaving the copy without its form.
void CRAPIProgressForm::CloseRequested() { Pressed(kCancelButton); }

void CRAPIProgressForm::RangeChanged(CProgressRange&) {
  if (!view_) return;
  const platform::FormRect fill =
      ProgressFill(frame_, range_->Minimum(), range_->Maximum(), range_->Position());
  const uint64_t now = clock_();
  // The finished test is position == maximum, so the last step is painted even when it moves the
  // edge by fewer than 5 pixels.
  if (!limit_.Due(fill.right(), now, range_->Position() == range_->Maximum())) return;
  Paint(now);
  if (!backend_.Pump()) range_->SetCancel(true);
}

void CRAPIProgressForm::Paint(uint64_t now) {
  const platform::FormRect fill =
      ProgressFill(frame_, range_->Minimum(), range_->Maximum(), range_->Position());
  view_->SetFill(kProgressBar, fill,
                 ProgressPercent(range_->Minimum(), range_->Maximum(), range_->Position()));
  // The finished state is recorded so the finished bar is painted only once.
  limit_.Painted(fill.right(), now, range_->Position() == range_->Maximum());
}

}  // namespace pelquin
