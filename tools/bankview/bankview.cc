// bankview: sheets of the bitmap fonts and the images, as PNG (bankview --help).
#include <cstring>
#include <string>
#include <vector>

#include "cli/files.h"
#include "cli/program.h"
#include "graphics/builtin_banks.h"
#include "graphics/png_file.h"
#include "platform/host_file.h"
#include "sheets.h"

namespace {

using cli::Context;
using cli::Fail;

// A bank file read into aligned memory and checked; false after a message.
bool LoadBank(const std::string& path, Context& context, std::vector<uint32_t>* words,
              fw::CBank* bank) {
  // The path goes through cli::InputFile, which by the help text also accepts "-" for the standard
  // input.
  auto input = cli::InputFile::Open(path, context);
  if (!input.ok()) {
    Fail(context, input.status());
    return false;
  }
  std::string bytes;
  int error = 0;
  if (!platform::ReadWholeFile((*input)->path(), &bytes, &error)) {
    Fail(context, "cannot read " + (*input)->name() + ": " + platform::ErrorText(error));
    return false;
  }
  // The bytes are padded to whole 32-bit words so the bank is word-aligned. `words` belongs to the
  // caller, so the memory handed to CBank outlives this call.
  words->assign((bytes.size() + 3) / 4, 0);
  std::memcpy(words->data(), bytes.data(), bytes.size());
  const auto* data = reinterpret_cast<const uint8_t*>(words->data());
  if (const platform::Status checked = fw::CBank::Check(data, bytes.size()); !checked.ok()) {
    Fail(context, (*input)->name() + ": not a bank: " + checked.ToString());
    return false;
  }
  *bank = fw::CBank(data);
  return true;
}

// Writes `canvas` as the PNG `path`, whole or not at all; false after a message.
bool WriteSheet(const fw::CCanvas& canvas, const std::string& path, bool force, Context& context,
                const std::vector<std::string>& inputs) {
  // The PNG goes to a temporary path and is committed only once fully written, so an existing
  // sheet is never left half-written.
  auto output = cli::OutputFile::Open(path, force, context, inputs);
  if (!output.ok()) {
    Fail(context, output.status());
    return false;
  }
  if (const platform::Status written = fw::WritePng(*canvas.Surface(), (*output)->temporary_path());
      !written.ok()) {
    Fail(context, "cannot write " + path + ": " + written.ToString());
    return false;
  }
  const platform::Status committed = (*output)->Commit();
  if (!committed.ok()) {
    Fail(context, committed);
    return false;
  }
  // Each committed sheet's path is printed unless the run is quiet.
  if (!context.quiet) context.out << path << "\n";
  return true;
}

int Run(const cli::Arguments& args, Context& context) {
  const std::string folder = args.positional[0];
  // Two sheets must go into one directory, so standard output cannot take them.
  if (folder == "-")
    return cli::UsageError(context, "bankview writes two files into a folder; - is not one");
  // The option table limits --scale to 1 through 8, and 2 is the default.
  const int scale = static_cast<int>(args.Number("--scale", 2));
  // The built-in banks are the defaults, and a given file replaces either one. `inputs` collects
  // the given paths for the output files and for messages.
  fw::CBank fonts = fw::FontBank(), images = fw::ImageBank();
  std::vector<uint32_t> font_words, image_words;
  std::vector<std::string> inputs;
  if (args.Has("--fonts")) {
    inputs.push_back(args.Value("--fonts"));
    if (!LoadBank(inputs.back(), context, &font_words, &fonts)) return cli::kFailed;
  }
  if (args.Has("--images")) {
    inputs.push_back(args.Value("--images"));
    if (!LoadBank(inputs.back(), context, &image_words, &images)) return cli::kFailed;
  }
  // Every item is drawn as a bitmap font, so any other kind stops the run before the output folder
  // is made.
  for (int i = 0; i < fonts.Count(); ++i) {
    if (fonts.Item(i)->kind != fw::kBitmapFont) {
      return Fail(context, inputs.front() + ": item " + std::to_string(i) + " is not a font");
    }
  }
  int error = 0;
  if (!platform::MakeDirectories(folder, &error)) {
    return Fail(context, "cannot create " + folder + ": " + platform::ErrorText(error));
  }
  // Font 0 of whichever font bank is in use labels both sheets.
  const fw::CBitmapFont label(fonts.Item(0));
  const bool force = args.Has("--force");
  const fw::CRef<fw::CCanvas> font_sheet =
      fw::bankview::Enlarge(*fw::bankview::FontSheet(fonts, label), scale);
  // The font sheet is written first; if it fails, no image sheet is attempted.
  if (!WriteSheet(*font_sheet, folder + "/fonts.png", force, context, inputs)) return cli::kFailed;
  const fw::CRef<fw::CCanvas> image_sheet =
      fw::bankview::Enlarge(*fw::bankview::ImageSheet(images, label), scale);
  if (!WriteSheet(*image_sheet, folder + "/images.png", force, context, inputs))
    return cli::kFailed;
  return cli::kDone;
}

const cli::Program kBankview = {
    "bankview",
    "sheets of the bitmap fonts and the images, as PNG",
    {{nullptr,
      "",
      "OUT_DIR [--scale N] [--fonts FILE] [--images FILE] [--force]",
      "Writes OUT_DIR/fonts.png (every glyph of every font) and OUT_DIR/images.png\n"
      "(every image), enlarged N times (1 to 8, default 2), making OUT_DIR when\n"
      "it is missing. Without --fonts or --images the program's built-in banks are\n"
      "shown; a bank file given instead (- reads the standard input) is checked\n"
      "first. Existing sheets are replaced only with --force.\n",
      {{.name = "--scale", .values = 1, .low = 1, .high = 8},
       {.name = "--fonts", .values = 1},
       {.name = "--images", .values = 1},
       {.name = "--force", .short_name = "-f"}},
      1,
      1,
      0,
      Run}},
};

}  // namespace

// cli::Main parses the arguments against kBankview, handles help and errors, and calls Run.
int main(int argc, char** argv) { return cli::Main(kBankview, argc, argv); }
