// Framed views: a frame item with an optional title bar and a client item,
// plus an owner that receives their notifications. Widgets and screens are
// framed views.
//
// Subclasses draw and handle input in the client area through PaintClient,
// OnClientEvent and HitTestClient (client coordinates), and notify their
// owner through Notify: the view's own OnNotify sees each notification first
// and may keep it from the owner.
//
// A view's items belong to the process's display manager, which must exist
// before the view. Destroying the view hides its frame, releases the pointer
// when one of its items holds it, and takes its items out of the manager.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "core/ref_object.h"
#include "core/string.h"
#include "ui/display_manager.h"

namespace fw {

// Construction flags.
inline constexpr uint32_t kViewTitleBar = 0x01;
inline constexpr uint32_t kViewCloseButton = 0x02;
inline constexpr uint32_t kViewDraggable = 0x04;
inline constexpr uint32_t kViewResizable = 0x08;
inline constexpr uint32_t kBorderMask = 0x70;
inline constexpr uint32_t kBorderBevel = 0x10;   // 4 pixels: raised bands and two inner lines
inline constexpr uint32_t kBorderLine = 0x20;    // 1 pixel: one black line
inline constexpr uint32_t kBorderDouble = 0x30;  // 2 pixels: two black lines
inline constexpr uint32_t kBorderSunken = 0x40;  // 2 pixels: sunken bands

class CFrameItem;
class CTitleBarItem;
class CClientItem;

class CFramedView : public CRefObject {
 public:
  // The frame starts at (0, 0), 100 x 50, hidden; the title bar and client
  // are shown inside it. Minimums grow to hold the border and title bar.
  CFramedView(uint32_t flags, int32_t min_width, int32_t min_height);

  // Slot 4: the view's own handler of its notifications; clearing *pass_on
  // keeps the notification from the owner.
  virtual void OnNotify(int32_t code, intptr_t parameter, uint8_t* pass_on);
  // Slot 5: a notification from a view this one owns.
  virtual void OnOwnedNotify(CFramedView* sender, int32_t code, intptr_t parameter);

  // The client area. The canvas's origin is the client's top-left corner.
  virtual void PaintClient(CCanvas& canvas);
  virtual void OnClientEvent(int32_t code, intptr_t parameter);
  virtual bool HitTestClient(int32_t x, int32_t y);

  // Whether the view takes the system close command: views with a close
  // button do.
  virtual bool AcceptsClose();
  // Notifies kEventCloseButton, hides the view when it hides on close, then
  // notifies kEventClose.
  virtual void Close();

  // Places the frame (size raised to the minimums) as CDisplayManager::Place
  // does, and lays out the title bar and client inside it.
  void Place(CScreenItem* relative, int32_t x, int32_t y, int32_t width, int32_t height,
             uint32_t flags);
  void Show(bool visible);
  bool Visible() const;
  // Pointer capture for the client item.
  void CapturePointer();
  void ReleasePointer();
  bool HoldsCapture() const;
  // The view's own handler, then - when `pass_on` and the handler left it so
  // - the owner.
  void Notify(int32_t code, intptr_t parameter, bool pass_on);
  // Invalidates the client area and paints.
  void Repaint();

  void SetOwner(CFramedView* owner) { owner_ = owner; }
  CFramedView* Owner() const { return owner_; }
  void SetTitle(const CNarrowString& title);
  const CNarrowString& Title() const { return title_; }
  void SetHideOnClose(bool hide) { hide_on_close_ = hide; }

  CScreenItem* Frame() const;
  CScreenItem* TitleBar() const;
  CScreenItem* Client() const;
  // The client area in client coordinates: (0, 0, width - 1, height - 1).
  CRect ClientRect() const;
  int32_t BorderWidth() const { return border_; }
  int32_t TitleHeight() const { return title_height_; }
  int32_t MinWidth() const { return min_width_; }
  int32_t MinHeight() const { return min_height_; }
  CDisplayManager* Manager() const { return manager_; }

 protected:
  ~CFramedView() override;

 private:
  void LayOut();

  CDisplayManager* manager_;
  CFramedView* owner_ = nullptr;
  uint32_t flags_;
  int32_t border_;
  int32_t title_height_;
  int32_t min_width_;
  int32_t min_height_;
  bool hide_on_close_ = true;
  CNarrowString title_;
  CRef<CFrameItem> frame_;
  CRef<CTitleBarItem> title_bar_;
  CRef<CClientItem> client_;
};

// The border width of a border style: 0x10 -> 4, 0x20 -> 1, 0x30 and 0x40
// -> 2, others 0.
int32_t BorderWidthOf(uint32_t style);

}  // namespace fw
