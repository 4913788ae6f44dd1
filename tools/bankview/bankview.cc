// bankview: sheets of the bitmap fonts and the images, as PNG.
//
//   bankview OUT_DIR [--scale N] [--fonts FILE] [--images FILE]
//
// Writes OUT_DIR/fonts.png (every glyph of every font) and OUT_DIR/images.png
// (every image), enlarged N times (default 2). Without --fonts or --images
// the program's built-in banks are shown; a bank file given instead is
// checked first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/builtin_banks.h"
#include "graphics/png_file.h"
#include "sheets.h"

namespace {

// A bank file read into aligned memory and checked.
bool LoadBank(const std::string& path, std::vector<uint32_t>* words, fw::CBank* bank, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = path + ": cannot be opened";
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  words->assign((bytes.size() + 3) / 4, 0);
  std::memcpy(words->data(), bytes.data(), bytes.size());
  const auto* data = reinterpret_cast<const uint8_t*>(words->data());
  if (!fw::CBank::Check(data, bytes.size(), why)) {
    *why = path + ": " + *why;
    return false;
  }
  *bank = fw::CBank(data);
  return true;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "bankview: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: bankview OUT_DIR [--scale N] [--fonts FILE] [--images FILE]\n");
    return 2;
  }
  const std::string out = argv[1];
  int scale = 2;
  fw::CBank fonts = fw::FontBank(), images = fw::ImageBank();
  std::vector<uint32_t> font_words, image_words;
  std::string why;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Fail(option + " needs a value");
    const std::string value = argv[++i];
    if (option == "--scale") {
      scale = std::atoi(value.c_str());
      if (scale < 1 || scale > 8) return Fail("--scale takes 1 to 8");
    } else if (option == "--fonts") {
      if (!LoadBank(value, &font_words, &fonts, &why)) return Fail(why);
    } else if (option == "--images") {
      if (!LoadBank(value, &image_words, &images, &why)) return Fail(why);
    } else {
      return Fail("unknown option " + option);
    }
  }
  for (int i = 0; i < fonts.Count(); ++i) {
    if (fonts.Item(i)->kind != fw::kBitmapFont) return Fail("font bank item " + std::to_string(i) + " is not a font");
  }
  const fw::CBitmapFont label(fonts.Item(0));
  const fw::CRef<fw::CCanvas> font_sheet = fw::bankview::Enlarge(*fw::bankview::FontSheet(fonts, label), scale);
  const fw::CRef<fw::CCanvas> image_sheet = fw::bankview::Enlarge(*fw::bankview::ImageSheet(images, label), scale);
  if (!fw::WritePng(*font_sheet->Surface(), out + "/fonts.png", &why) ||
      !fw::WritePng(*image_sheet->Surface(), out + "/images.png", &why)) {
    return Fail(why);
  }
  std::printf("%s/fonts.png\n%s/images.png\n", out.c_str(), out.c_str());
  return 0;
}
