// The skin: the key = value table that places and colours every screen
// element and sets a few global choices (title-bar height, small fonts and
// icons, the icon set, the system colours).
//
// The table is the string table "klb_PND.skn" of the resource database, or
// the loose file of that name (skin_file.h). Every read names its default,
// which applies when the key is absent, its value empty, or not of the
// expected form. One skin exists at a time and is reachable through
// Current() while it lives. Used from the user-interface thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ref_object.h"
#include "core/string.h"
#include "platform/status.h"
#include "skin/skin_file.h"
#include "storage/resource_database.h"
#include "storage/string_table.h"

namespace fw {

inline constexpr int kIconSetSlots = 23;
inline constexpr int kSystemColours = 8;

class CSkin final : public CRefObject {
 public:
  // The skin that exists, or null.
  static CSkin* Current();

  CSkin();

  // With a database: the table `file_name` of its catalog. Without one: the
  // file `folder` + `file_name` (the folder ends with a backslash). Fails
  // with kNotFound, `file_name` as the file and "can not find file : <name>;
  // please reinstall application." when the table or file is missing (a
  // table that does not load counts as missing).
  platform::Status Load(const CNarrowString& file_name, const CNarrowString& folder,
                        CResourceDatabase* database);
  // Takes the pairs of a parsed skin file as the table.
  void UseEntries(std::vector<CSkinEntry> entries);

  // The value of `key` (case-sensitive; the first of repeated keys); empty
  // with *missing set when absent.
  CNarrowString Value(const CNarrowString& key, bool* missing);
  int32_t Integer(const CNarrowString& key, int32_t default_value);
  // A 16-bit layout value: one out of range is held at the nearest 16-bit
  // value rather than cut.
  int16_t Integer16(const CNarrowString& key, int16_t default_value);
  uint16_t Colour(const CNarrowString& key, uint16_t default_value);

  // System colours 0-7 (white, light grey, middle grey, dark grey, black,
  // blue, selection, window background), read each time; black above 7.
  uint16_t SystemColour(int number);
  int16_t TitleBarHeight();
  // 1: every font number gets 5 added, every image number 26.
  bool SmallFonts();
  bool SmallIcons();

  // Fills the icon set from KLB_PIC_SIZE (0-5; any other value leaves it).
  void FillIconSet();
  // The image number of icon-set slot 0-22 (0 until filled).
  int32_t IconSlot(int slot) const;

 private:
  ~CSkin() override;

  CRef<CStringTable> table_;
  std::vector<CSkinEntry> entries_;
  // First entry of each key; views of the entries' keys.
  std::unordered_map<std::string_view, size_t> first_;
  int32_t icon_set_[kIconSetSlots] = {};
};

// The placement of one element, read from its eleven keys (16-bit signed,
// held at the nearest 16-bit value).
struct CElementLayout {
  int16_t size_type_x = 0, size_type_y = 0;  // 0 pixels, 1 percent of the owner, other: 0
  int16_t size_x = 0, size_y = 0;
  int16_t owner_hot_spot_x = 0, owner_hot_spot_y = 0;  // percent of the owner
  int16_t owner_offset_x = 0, owner_offset_y = 0;      // pixels added to the owner anchor
  int16_t hot_spot_x = 0, hot_spot_y = 0;              // percent of the element
  int16_t offset_x = 0, offset_y = 0;                  // pixels subtracted
  int16_t clipping_type = 0;  // both axes: 0 none, 1 shift inside, 2 shrink to the owner
};

inline constexpr int16_t kClipNone = 0;
inline constexpr int16_t kClipShift = 1;
inline constexpr int16_t kClipShrink = 2;

// Reads E_SIZE_TYPE_X ... E_CLIPPING_TYPE_X for element `element`.
CElementLayout ReadElementLayout(CSkin& skin, std::string_view element);

// One axis of the placement rule: the element's first coordinate and its
// extent in an owner spanning 0 .. `owner_last` (inclusive), each held
// within +-2^28.
struct CSpan {
  int32_t start;
  int32_t extent;
};
CSpan PlaceSpan(int32_t owner_last, int16_t size_type, int16_t size, int16_t owner_hot_spot,
                int16_t owner_offset, int16_t hot_spot, int16_t offset, int16_t clipping_type);

// The element's inclusive rectangle inside an owner rectangle given in the
// owner's own coordinates (left and top 0). Works with any rectangle type
// that has left, top, right and bottom members.
template <typename Rect>
Rect PlaceElement(const CElementLayout& l, const Rect& owner) {
  const CSpan x = PlaceSpan(owner.right - owner.left, l.size_type_x, l.size_x, l.owner_hot_spot_x,
                            l.owner_offset_x, l.hot_spot_x, l.offset_x, l.clipping_type);
  const CSpan y = PlaceSpan(owner.bottom - owner.top, l.size_type_y, l.size_y, l.owner_hot_spot_y,
                            l.owner_offset_y, l.hot_spot_y, l.offset_y, l.clipping_type);
  Rect r = owner;
  r.left = x.start;
  r.top = y.start;
  r.right = x.start + x.extent - 1;
  r.bottom = y.start + y.extent - 1;
  return r;
}

// Where a text of `extent` pixels starts inside low .. high (inclusive) for
// an alignment of 0 (left or top), 1 (centred) or 2 (right or bottom); any
// other alignment gives coordinate 0 of the drawing surface.
int32_t AlignText(int32_t alignment, int32_t low, int32_t high, int32_t extent);

}  // namespace fw
