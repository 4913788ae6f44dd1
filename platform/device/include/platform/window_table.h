// The table of top-level windows by class, shared by the programs of a
// device through run/windows/, so that one program can find another's
// window.
//
// A registered window stays listed while its registration object and its
// process live: each entry is held by a lock of its owner, and an entry
// whose owner has gone is dropped by the next look-up.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/device.h"

namespace platform {

struct TopLevelWindow {
  std::u16string class_name;
  std::u16string title;
  int pid = 0;
  std::string id;  // unique in the device
};

class WindowRegistration {
 public:
  ~WindowRegistration();
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;

  const TopLevelWindow& window() const { return window_; }
  // True once for each foreground request made since the last call.
  bool TakeForegroundRequest();

 private:
  friend std::unique_ptr<WindowRegistration> RegisterTopLevelWindow(Device&, std::u16string_view,
                                                                    std::u16string_view);
  WindowRegistration(std::string path, int fd, TopLevelWindow window)
      : path_(std::move(path)), fd_(fd), window_(std::move(window)) {}
  std::string path_;
  int fd_;
  TopLevelWindow window_;
};

// Lists a window of this process; null when run/windows cannot be written.
std::unique_ptr<WindowRegistration> RegisterTopLevelWindow(Device& device,
                                                           std::u16string_view class_name,
                                                           std::u16string_view title);
// A live window whose class equals `class_name` without regard to case (any
// title), the earliest registered first; false when there is none.
bool FindTopLevelWindow(Device& device, std::u16string_view class_name, TopLevelWindow* found);
// Asks the window's owner to bring it to the foreground; logs "foreground",
// the class and the title.
bool RequestForeground(Device& device, const TopLevelWindow& window);

}  // namespace platform
