// One full-screen fill, one memset of the same bytes and one wizard page, each
// in its own function, for instruction counts under callgrind (see
// instructions.sh).
#include <cstring>

#include "graphics/builtin_banks.h"
#include "page.h"

namespace fw::bench {

__attribute__((noinline)) void CountFill(CCanvas& canvas) {
  canvas.FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0x1234);
}

__attribute__((noinline)) void CountMemset(CCanvas& canvas) {
  std::memset(canvas.Surface()->Pixels(), 0x12, size_t(kScreenWidth) * kScreenHeight * 2);
}

__attribute__((noinline)) void CountPage(CCanvas& canvas) { DrawPage(canvas); }

}  // namespace fw::bench

int main() {
  fw::CRef<fw::CCanvas> canvas =
      fw::CCanvas::Create(fw::bench::kScreenWidth, fw::bench::kScreenHeight);
  fw::bench::CountPage(*canvas);  // first touch of the banks and the pixels
  fw::bench::CountFill(*canvas);
  fw::bench::CountMemset(*canvas);
  fw::bench::CountPage(*canvas);
  return canvas->Pixel(0, 0) == 0 ? 1 : 0;
}
