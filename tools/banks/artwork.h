// Vector artwork: the sources of the image bank.
//
// An artwork file describes one picture in design units; it is drawn at the
// size of every bank image it names, anti-aliased, then stored as 5-6-5
// colours. One command a line; '#' followed by a blank starts a comment:
//
//   image N...                     bank numbers drawn from this file (first line)
//   view W H                       design size (default 100 100), stretched to each image
//   background PAINT               an opaque picture on PAINT
//   key #rrggbb                    or: a keyed picture; outside the shapes is the
//                                  transparent colour (0, 128, 128), soft edges
//                                  blend toward #rrggbb
//   dither                         ordered dithering against 5-6-5 banding
//   rect X Y W H [round R] STYLE
//   circle CX CY R STYLE
//   ellipse CX CY RX RY STYLE
//   polygon X,Y X,Y ... STYLE
//   line X,Y X,Y ... width W STYLE        round-capped polyline
//   arc CX CY R FROM TO width W STYLE     degrees, clockwise from 3 o'clock
//   text X Y SIZE "TEXT" [bold] [left|centre|right] STYLE   Y is the baseline
//
//   STYLE := [fill PAINT] [stroke W PAINT] [opacity A]
//   PAINT := #rrggbb | linear X0 Y0 X1 Y1 #rrggbb #rrggbb | radial CX CY R #rrggbb #rrggbb
//
// Shapes paint in file order, fill before stroke.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace fw::banks {

struct CArtworkFaces {
  std::string regular;
  std::string bold;
};

class CArtwork {
 public:
  ~CArtwork();
  // Parses `text` (the file at `name`, for messages). Null with `why`
  // naming the file and line on a fault.
  static std::unique_ptr<CArtwork> Parse(const std::string& name, const std::string& text,
                                         std::string* why);

  const std::vector<int>& Numbers() const;
  // Draws the picture at `width` x `height`: colours with bit 5 clear, the
  // transparent colour where a keyed picture shows nothing. False with `why`
  // when a face for text cannot be used.
  bool Draw(int width, int height, const CArtworkFaces& faces, std::vector<uint16_t>* pixels,
            std::string* why) const;

  struct Data;

 private:
  explicit CArtwork(std::unique_ptr<Data> data);
  std::unique_ptr<Data> data_;
};

}  // namespace fw::banks
