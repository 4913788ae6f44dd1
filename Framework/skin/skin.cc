/*
 * Holds the skin table and answers typed reads from it, and also computes element placement and
 * text alignment from the values read. The table is either a string table from the resource
 * database or the parsed pairs of a loose file; Load picks one and UseEntries clears the other, so
 * every lookup goes to exactly one source. Integer, Colour and the fixed-key getters all pass
 * through Value and fall back to the caller's default on absent or malformed text. The single live
 * skin is recorded in a file-level pointer set by the constructor and cleared by the destructor.
 */
#include "skin/skin.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>

#include "storage/byte_source.h"
#include "storage/file_operations.h"

namespace fw {
namespace {

CSkin* g_current = nullptr;

// Image numbers of the icon set for KLB_PIC_SIZE 0 (large pictures) and 2
// (small pictures); 1 and 3-5 differ in slot 16, the splash picture.
constexpr int32_t kLargeIcons[kIconSetSlots] = {2,  20, 27, 44, 4,  6,  10, 8,  16, 18, 22, 24,
                                                29, 31, 33, 35, 39, 43, 12, 14, 0,  46, 26};
constexpr int32_t kSmallIcons[kIconSetSlots] = {3,  21, 28, 45, 5,  7,  11, 9,  17, 19, 23, 25,
                                                30, 32, 34, 36, 38, 43, 13, 15, 1,  47, 26};
// The slot that FillIconSet overwrites per KLB_PIC_SIZE after copying a base table.
constexpr int kSplashSlot = 16;

struct SystemColourKey {
  const char* key;
  uint8_t r, g, b;
};
// Indexed by system colour number; the RGB triple is packed only when the key is absent or
// malformed.
constexpr SystemColourKey kSystemColourKeys[kSystemColours] = {
    {"WHITE", 255, 255, 255},
    {"LIGHTGRAY", 192, 192, 192},
    {"MIDDLEGRAY", 160, 160, 160},
    {"DARKGRAY", 128, 128, 128},
    {"BLACK", 0, 0, 0},
    {"BLUE", 8, 56, 176},
    {"SELECTION_COLOR", 10, 36, 106},
    {"WINDOWBACKGROUND_COLOR", 192, 192, 192},
};

CNarrowString Key(std::string_view element, const char* suffix) {
  CNarrowString key(element);
  key += suffix;
  return key;
}

}  // namespace

CSkin* CSkin::Current() { return g_current; }

CSkin::CSkin() {
  // A second skin while one lives trips this in debug builds; in release builds the newer skin
  // simply becomes Current().
  assert(g_current == nullptr && "one skin at a time");
  g_current = this;
}

CSkin::~CSkin() {
  // Only the registered skin clears the pointer, so destroying some other skin leaves Current()
  // alone.
  if (g_current == this) g_current = nullptr;
}

platform::Status CSkin::Load(const CNarrowString& file_name, const CNarrowString& folder,
                             CResourceDatabase* database) {
  // Clears both sources first, so a failed Load leaves an empty skin in which every read gives its
  // default.
  UseEntries({});
  if (database) {
    platform::Result<CRef<CStringTable>> table = database->OpenStringTable(file_name);
    // A table that fails to open leaves table_ null and falls through to the not-found status.
    if (table.ok()) table_ = std::move(*table);
  } else {
    const CNarrowString path = folder + file_name;
    if (IsFile(path)) {
      CRef<CFileSource> source = MakeRef<CFileSource>(path);
      if (source->IsOpen()) {
        UseEntries(ParseSkinFile(source));
        // Success as soon as the file opens, even if it parses to no entries.
        return platform::Status();
      }
    }
  }
  // Reached with a database (success only if its table opened) or when the loose file is absent or
  // does not open (table_ is still null from UseEntries).
  if (table_) return platform::Status();
  const std::string name = WideToUtf8(NarrowToWide(file_name));
  return platform::Status(platform::StatusCode::kNotFound,
                          "can not find file : " + name + "; please reinstall application.", name);
}

void CSkin::UseEntries(std::vector<CSkinEntry> entries) {
  table_.reset();
  entries_ = std::move(entries);
  first_.clear();
  // first_ holds views into entries_' key buffers, so entries_ must not change without rebuilding
  // this map; emplace keeps the index of the first of repeated keys.
  for (size_t i = 0; i < entries_.size(); ++i) first_.emplace(entries_[i].key.View(), i);
}

CNarrowString CSkin::Value(const CNarrowString& key, bool* missing) {
  bool found = false;
  CNarrowString value;
  if (table_) {
    // When a table is set it answers alone and the entries are not consulted.
    value = table_->Lookup(key, &found);
  } else if (auto it = first_.find(key.View()); it != first_.end()) {
    value = entries_[it->second].value;
    found = true;
  }
  *missing = !found;
  return value;
}

int32_t CSkin::Integer(const CNarrowString& key, int32_t default_value) {
  bool missing = false;
  int32_t value = default_value;
  // Whether the key is missing does not matter here: absent, empty and malformed text all leave
  // the default, so "12x" returns default_value.
  ParseSkinInteger(Value(key, &missing), &value);
  return value;
}

uint16_t CSkin::Colour(const CNarrowString& key, uint16_t default_value) {
  bool missing = false;
  uint16_t colour = default_value;
  ParseSkinColour(Value(key, &missing), &colour);
  return colour;
}

uint16_t CSkin::SystemColour(int number) {
  if (number < 0 || number >= kSystemColours) return 0;
  const SystemColourKey& k = kSystemColourKeys[number];
  // For example WHITE defaults to 31<<11 | 63<<5 | 31 = 65535.
  return Colour(k.key, PackSkinColour(k.r, k.g, k.b));
}

int16_t CSkin::Integer16(const CNarrowString& key, int16_t default_value) {
  // 40000 becomes 32767 and -40000 becomes -32768.
  return static_cast<int16_t>(
      std::clamp<int32_t>(Integer(key, default_value), INT16_MIN, INT16_MAX));
}

// A plain cast, unlike Integer16.
int16_t CSkin::TitleBarHeight() { return static_cast<int16_t>(Integer("WINDOWTITLE_HEIGHT", 19)); }
// Only exactly 1 turns these on; 2 or -1 count as off.
bool CSkin::SmallFonts() { return Integer("SMALL_FONTS", 0) == 1; }
bool CSkin::SmallIcons() { return Integer("SMALL_ICONS", 0) == 1; }

void CSkin::FillIconSet() {
  // Read as unsigned 16 bits, so -1 becomes 65535 and is rejected below like any value above 5.
  const uint16_t size = static_cast<uint16_t>(Integer("KLB_PIC_SIZE", 0));
  if (size > 5) return;
  // Sizes 0 and 1 take the large table, 2 to 5 the small one; size 3 therefore uses the small
  // table with splash image 37.
  std::copy_n(size < 2 ? kLargeIcons : kSmallIcons, kIconSetSlots, icon_set_);
  constexpr int32_t kSplash[6] = {39, 37, 38, 37, 41, 42};
  icon_set_[kSplashSlot] = kSplash[size];
}

int32_t CSkin::IconSlot(int slot) const {
  assert(slot >= 0 && slot < kIconSetSlots && "icon-set slots are 0-22");
  return icon_set_[slot];
}

CElementLayout ReadElementLayout(CSkin& skin, std::string_view element) {
  auto read = [&](const char* suffix) { return skin.Integer16(Key(element, suffix), 0); };
  CElementLayout l;
  l.size_type_x = read("_SIZE_TYPE_X");
  l.size_type_y = read("_SIZE_TYPE_Y");
  l.size_x = read("_SIZE_X");
  l.size_y = read("_SIZE_Y");
  l.owner_hot_spot_x = read("_OWNER_HOT_SPOT_X");
  l.owner_hot_spot_y = read("_OWNER_HOT_SPOT_Y");
  l.owner_offset_x = read("_OWNER_OFFSET_X");
  l.owner_offset_y = read("_OWNER_OFFSET_Y");
  l.hot_spot_x = read("_HOT_SPOT_X");
  l.hot_spot_y = read("_HOT_SPOT_Y");
  l.offset_x = read("_OFFSET_X");
  l.offset_y = read("_OFFSET_Y");
  // Only the X key is read, and its value governs both axes.
  l.clipping_type = read("_CLIPPING_TYPE_X");
  return l;
}

namespace {

// Far beyond any screen, and small enough that a coordinate plus an extent
// stays inside 32 bits.
constexpr int64_t kPlacementLimit = int64_t{1} << 28;

int32_t ClampCoordinate(int64_t value) {
  return static_cast<int32_t>(std::clamp(value, -kPlacementLimit, kPlacementLimit));
}

}  // namespace

// 64-bit throughout: an owner-relative extent times a hot-spot percentage
// passes 32 bits with 16-bit keys alone.
CSpan PlaceSpan(int32_t owner_last, int16_t size_type, int16_t size, int16_t owner_hot_spot,
                int16_t owner_offset, int16_t hot_spot, int16_t offset, int16_t clipping_type) {
  // Worked example: owner_last 99 gives extent 100 for the owner; size type 1 with size 50 gives
  // extent 50; owner hot spot 50, hot spot 50 and no offsets give at = 50 - 25 = 25.
  const int64_t last = owner_last;
  const int64_t owner_extent = last + 1;
  // Percentages divide after multiplying, truncating toward zero; a size type other than 0 or 1
  // gives extent 0.
  int64_t extent = size_type == 0 ? size : size_type == 1 ? owner_extent * size / 100 : 0;
  const int64_t at =
      owner_hot_spot * owner_extent / 100 + owner_offset - offset - extent * hot_spot / 100;
  // Start is held at 0 for the clipping modes; without clipping the default case puts the raw at
  // back, which may be negative.
  int64_t start = std::max<int64_t>(at, 0);
  switch (clipping_type) {
    case kClipShift:
      // At 80 with extent 50 in last 99: 129 passes 99, so start moves to 50 and the extent stays
      // 50.
      if (start + extent - 1 > last) start = last - extent + 1;
      break;
    case kClipShrink:
      if (at + extent - 1 > last) {
        // At 80 with extent 50 in last 99 gives extent 20; at -10 goes to the branch below, giving
        // start 0 and extent 40.
        extent = last - start + 1;
      } else if (at < 0) {
        extent += at;
      }
      break;
    default:
      start = at;
      break;
  }
  return {ClampCoordinate(start), ClampCoordinate(extent)};
}

int32_t AlignText(int32_t alignment, int32_t low, int32_t high, int32_t extent) {
  switch (alignment) {
    case 0:
      return low;
    case 1:
      // Low 0, high 99 and extent 20 give 0 + 49 - 10 = 39; right alignment gives 99 - 20 + 1 =
      // 80.
      return low + (high - low) / 2 - extent / 2;
    case 2:
      return high - extent + 1;
    default:
      return 0;
  }
}

}  // namespace fw
