/*
 * Draws an offscreen picture of a form as it would look on a desktop: a face-coloured background
 * with a raised frame, a caption bar shaded left to right with an optional close box and bold
 * white caption text, and the window's own drawing placed inside the frame. FramedPicture makes an
 * image surface current, draws the frame and calls DrawCaption, draws the window at its client
 * offset, and then makes the display device current again. Last, it copies the surface's pixels
 * into a tightly packed RGB picture.
 */
#include "fltk_screenshot.h"

#include <FL/Fl_Device.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

#include "fltk_controls.h"
#include "platform/forms.h"

namespace platform::fltk {

namespace {

// The active caption's gradient, left to right.
constexpr int kCaptionLeft[3] = {10, 36, 106};
constexpr int kCaptionRight[3] = {166, 202, 240};

void DrawCaption(int width, const std::string& caption, bool close_box) {
  const int x0 = kFormBorder, y0 = kFormBorder, w = width - 2 * kFormBorder;
  // Each column interpolates linearly between the two end colours; with w = 100, red runs from 10
  // at column 0 to 10 + 156 * 99 / 99 = 166 at column 99, and max(1, w - 1) keeps a one-column bar
  // from dividing by zero.
  for (int i = 0; i < w; ++i) {
    int c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = kCaptionLeft[k] + (kCaptionRight[k] - kCaptionLeft[k]) * i / std::max(1, w - 1);
    fl_color(
        fl_rgb_color(static_cast<uchar>(c[0]), static_cast<uchar>(c[1]), static_cast<uchar>(c[2])));
    // The vertical line covers rows y0 to y0 + 17, so 18 shaded rows, which leaves the caption's
    // last row for the face-coloured line below.
    fl_yxline(x0 + i, y0, y0 + kFormCaption - 2);
  }
  // The row under the caption is the face colour, as the frame's.
  fl_color(Colours::Face());
  fl_xyline(x0, y0 + kFormCaption - 1, x0 + w - 1);

  if (close_box) {
    const int bw = 16, bh = 14;
    // The close box sits 2 pixels in from the caption bar's right end and 2 rows down; for an
    // outer width of 200, w = 194 and bx = 3 + 194 - 2 - 16 = 179.
    const int bx = x0 + w - 2 - bw, by = y0 + 2;
    fl_color(Colours::Face());
    fl_rectf(bx, by, bw, bh);
    DrawRaisedFrame(bx, by, bw, bh);
    fl_color(Colours::Text());
    for (int i = 0; i < 2; ++i) {  // an X, two pixels thick
      fl_line(bx + 4 + i, by + 3, bx + 10 + i, by + 9);
      fl_line(bx + 10 + i, by + 3, bx + 4 + i, by + 9);
    }
  }
  const int text_right = CaptionTextRight(width, close_box);
  SelectFont(true);
  fl_color(fl_rgb_color(255, 255, 255));
  // The clip stops the caption text at the limit CaptionTextRight gives, so it cannot run under
  // the close box or onto the face row.
  fl_push_clip(x0 + 2, y0, text_right - x0 - 2, kFormCaption - 1);
  // The font height is centred in the 18 shaded rows, and then the descent is subtracted to get
  // the baseline that fl_draw expects.
  fl_draw(caption.c_str(), static_cast<int>(caption.size()), x0 + 3,
          y0 + (kFormCaption - 1 - fl_height()) / 2 + fl_height() - fl_descent());
  fl_pop_clip();
}

}  // namespace

// The outer size adds the border on every side and the caption at the top; for example, a 300 x
// 200 client window gives 306 x 225.
RgbPicture FramedPicture(Fl_Window& window, const std::string& caption, bool close_box) {
  const int width = window.w() + 2 * kFormBorder;
  const int height = window.h() + 2 * kFormBorder + kFormCaption;
  Fl_Image_Surface surface(width, height);
  surface.set_current();
  fl_color(Colours::Face());
  fl_rectf(0, 0, width, height);
  DrawRaisedFrame(0, 0, width, height);
  DrawCaption(width, caption, close_box);
  // The window's drawing lands at (3, 22), just inside the border and below the caption.
  surface.draw(&window, kFormBorder, kFormBorder + kFormCaption);
  Fl_RGB_Image* image = surface.image();
  // The display device is made current again so that later FLTK drawing goes to the screen rather
  // than to the surface.
  Fl_Display_Device::display_device()->set_current();

  RgbPicture picture;
  picture.width = image->w();
  picture.height = image->h();
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  const auto* data = reinterpret_cast<const uchar*>(image->data()[0]);
  const int depth = image->d();
  // A line length of 0 means the rows are packed, width * depth bytes each.
  const int line = image->ld() ? image->ld() : picture.width * depth;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uchar* p = data + y * line + x * depth;
      uint8_t* q = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      q[0] = p[0];
      // For images with fewer than 3 channels, the first byte is repeated for all three colours;
      // any fourth byte is ignored.
      q[1] = depth >= 3 ? p[1] : p[0];
      q[2] = depth >= 3 ? p[2] : p[0];
    }
  }
  // The image is deleted once its pixels are copied into the picture.
  delete image;
  return picture;
}

}  // namespace platform::fltk
