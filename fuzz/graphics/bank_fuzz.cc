// Banks from outside the program: the check must catch every bank that the
// drawing code could read beyond, and drawing what passes must stay inside
// its items and its canvas.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/bank.h"
#include "graphics/canvas.h"
#include "graphics/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so that a read past the end is caught.
  std::vector<uint32_t> words((size + 3) / 4);
  if (size) std::memcpy(words.data(), data, size);
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  if (!fw::CBank::Check(bytes, size).ok()) return 0;
  const fw::CBank bank(bytes);
  fw::CRef<fw::CCanvas> canvas = fw::CCanvas::Create(37, 29);
  canvas->SetClip({2, 1, 34, 27});
  const fw::CColourMap map{
      [](fw::Colour c, const void*) -> int32_t { return c & 1 ? -1 : c ^ 0xFFFF; }, nullptr};
  for (int32_t i = 0; i < bank.Count(); ++i) {
    const fw::CBankItem* item = bank.Item(i);
    if (item->kind == fw::kBitmapFont) {
      const fw::CBitmapFont font(item);
      char all[256];
      for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
      fw::MeasureText(font, std::string_view(all, 256));
      fw::DrawText(*canvas, font, std::string_view(all, 256), -5, -3, 0xFFFF);
      fw::DrawText(*canvas, font, "\tAb\tc", 20, 10, 0x1234);
      continue;
    }
    for (int32_t at : {-7, 0, 9}) {
      canvas->DrawImage(item, at, at / 2);
      canvas->DrawImageKeyed(item, at + 3, at, 0x0410);
      canvas->DrawImage(item, at - 2, at + 1, &map);
    }
  }
  return 0;
}
