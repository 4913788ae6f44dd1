// Modal views: framed views that can run a modal loop.
//
// Every modal view is listed in one process-wide registry while it lives.
// While one runs, the frames of all other listed views take no input; they
// get it back when it closes. The loop dispatches system messages through
// the host until the view closes or the quit comes (the view then closes
// itself).
#pragma once

#include <vector>

#include "ui/framed_view.h"

namespace fw {

class CModalView : public CFramedView {
 public:
  CModalView(uint32_t flags, int32_t min_width, int32_t min_height);

  // Brings the frame to the front, shows it, disables the other modal views
  // and dispatches messages until the view closes; nothing when already
  // running.
  void RunModal();
  bool Running() const { return running_; }

  // While running: a close ends the loop and enables the other views again.
  void OnNotify(int32_t code, intptr_t parameter, uint8_t* pass_on) override;
  // A running modal view takes the system close command.
  bool AcceptsClose() override;

  // The modal views listed, oldest first.
  static std::vector<CModalView*> Registry();
  static int32_t RegistryCount();

 protected:
  ~CModalView() override;

 private:
  void Disable();
  void Enable();

  bool running_ = false;
  int32_t disable_count_ = 0;
  bool saved_input_ = true;
};

}  // namespace fw
