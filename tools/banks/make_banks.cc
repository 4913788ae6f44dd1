// make_banks: writes the built-in font bank or image bank.
//
//   make_banks fonts OUT REGULAR_FACE BOLD_FACE
//   make_banks images OUT ARTWORK_DIR REGULAR_FACE BOLD_FACE
//
// The output depends only on the inputs: the same faces and artwork give the
// same bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "artwork.h"
#include "bank_writer.h"
#include "cli/program.h"
#include "font_render.h"
#include "graphics/bank.h"
#include "graphics/builtin_banks.h"

namespace fw::banks {
namespace {

// Checks the bank as the program will read it, then writes it.
bool Finish(const CBankWriter& writer, const std::string& out, std::string* why) {
  const std::vector<uint8_t> bytes = writer.Finish();
  // The bytes are copied into 32-bit words so that CBank::Check reads word-aligned memory. The
  // check covers bytes.size(), not the padded length.
  std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
  std::memcpy(aligned.data(), bytes.data(), bytes.size());
  // A bank that fails the check is never written. The status text becomes the error message.
  if (const platform::Status checked =
          CBank::Check(reinterpret_cast<const uint8_t*>(aligned.data()), bytes.size());
      !checked.ok()) {
    *why = checked.ToString();
    return false;
  }
  return WriteFile(out, bytes, why);
}

// Fonts go into the bank in kBankFonts order, so bank item i is font i of that table, and bold
// entries render from the bold face. The first font that fails stops the run with nothing written.
bool MakeFonts(const std::string& out, const std::string& regular, const std::string& bold,
               std::string* why) {
  CBankWriter writer;
  for (const CFontSpec& spec : kBankFonts) {
    std::vector<CGlyph> glyphs;
    if (!RenderFont(spec.bold ? bold : regular, spec, &glyphs, why)) return false;
    writer.AddFont(spec.cell_width, spec.height, glyphs);
  }
  return Finish(writer, out, why);
}

// Every "*.art" file of `folder`, in name order, each drawing the images it
// names; every image must be drawn by exactly one file.
bool MakeImages(const std::string& out, const std::string& folder, const CArtworkFaces& faces,
                std::string* why) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".art") files.push_back(entry.path());
  }
  // directory_iterator with an error_code reports an unreadable folder through `error` and yields
  // no entries, so the test comes after the loop.
  if (error) {
    *why = folder + ": " + error.message();
    return false;
  }
  // Sorting by path makes the parse order independent of the directory listing. When two files
  // name one image, the error then always names the later file by name.
  std::sort(files.begin(), files.end());
  // Maps each image number to its pixels. The keys double as the record of which numbers have
  // already been drawn.
  std::map<int, std::vector<uint16_t>> drawn;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened or read leaves `in` failed, so this single test covers both
    // cases.
    if (!in) {
      *why = file.string() + ": cannot be read";
      return false;
    }
    std::unique_ptr<CArtwork> art = CArtwork::Parse(file.filename().string(), text.str(), why);
    if (!art) return false;
    for (int number : art->Numbers()) {
      // For example, if a.art and b.art both name image 3, b.art is reported as drawing it twice.
      if (number >= kImageCount || drawn.count(number)) {
        *why = file.filename().string() + ": image " + std::to_string(number) +
               (number >= kImageCount ? " is not in the bank" : " is drawn twice");
        return false;
      }
      // Each image is drawn at the size the bank table gives for its number. drawn[number] creates
      // the entry that receives the pixels.
      if (!art->Draw(kImageSizes[number].width, kImageSizes[number].height, faces, &drawn[number],
                     why)) {
        return false;
      }
    }
  }
  CBankWriter writer;
  // Images are added from number 0 upward, so bank item i is image i. Any gap fails the build, so
  // a written bank always holds kImageCount images.
  for (int number = 0; number < kImageCount; ++number) {
    if (!drawn.count(number)) {
      *why = "no artwork draws image " + std::to_string(number);
      return false;
    }
    writer.AddRunLengthImage(kImageSizes[number].width, kImageSizes[number].height, drawn[number]);
  }
  return Finish(writer, out, why);
}

constexpr char kUsage[] =
    "Usage: make_banks fonts OUT REGULAR_FACE BOLD_FACE\n"
    "       make_banks images OUT ARTWORK_DIR REGULAR_FACE BOLD_FACE\n";

// Exit code 2 marks wrong arguments, apart from 1, which marks a failed build.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(
      "make_banks: renders the built-in fonts, or the images from the *.art files of\n"
      "ARTWORK_DIR, into a bank file OUT (the build runs it; the same inputs give the\n"
      "same bytes).\n\n",
      stdout);
  std::fputs(kUsage, stdout);
  return 0;
}

}  // namespace
}  // namespace fw::banks

int main(int argc, char** argv) {
  using namespace fw::banks;
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  if (mode == "--help" || mode == "-h") return Help();
  if (mode == "--version") {
    std::printf("make_banks (Kelbrin) %s\n", cli::Version());
    return 0;
  }
  std::string why;
  bool ok;
  // Argument counts must match exactly: fonts takes mode, OUT and two faces; images also takes
  // ARTWORK_DIR. Any other mode or count prints the usage.
  if (mode == "fonts" && argc == 5) {
    ok = MakeFonts(argv[2], argv[3], argv[4], &why);
  } else if (mode == "images" && argc == 6) {
    ok = MakeImages(argv[2], argv[3], CArtworkFaces{argv[4], argv[5]}, &why);
  } else {
    return Usage();
  }
  if (!ok) {
    std::fprintf(stderr, "make_banks: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
