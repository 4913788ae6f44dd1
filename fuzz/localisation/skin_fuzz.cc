// Skin files as the loose-file reader parses them, and every reader of
// values: integers, colours, element layouts with placement, the icon set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "skin/element_style.h"
#include "skin/skin.h"

namespace {

struct Rect {
  int32_t left, top, right, bottom;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  fw::CRef<fw::CSkin> skin = fw::MakeRef<fw::CSkin>();
  std::vector<fw::CSkinEntry> entries =
      fw::ParseSkinFile(fw::MakeRef<fw::CMemorySource>(data, static_cast<int32_t>(size)));
  for (const fw::CSkinEntry& e : entries) {
    if (e.key.IsEmpty()) std::abort();
  }
  const std::vector<fw::CSkinEntry> copy = entries;
  skin->UseEntries(std::move(entries));
  const Rect screen{0, 0, 479, 271};
  // Every value through the plain readers; the element readers, which make
  // keys of their own, for the first few keys only, to keep runs short.
  size_t n = 0;
  for (const fw::CSkinEntry& e : copy) {
    bool missing = true;
    skin->Value(e.key, &missing);
    if (missing) std::abort();
    skin->Integer(e.key, 0);
    skin->Colour(e.key, 0);
    if (++n > 16) continue;
    const fw::CElementLayout layout = fw::ReadElementLayout(*skin, e.key.View());
    fw::PlaceElement(layout, screen);
    fw::ReadTwoStateButtonStyle(*skin, e.key.View(), e.key.View());
  }
  skin->FillIconSet();
  for (int c = 0; c < 9; ++c) skin->SystemColour(c);
  skin->TitleBarHeight();
  return 0;
}
