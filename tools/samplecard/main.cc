// samplecard: writes a product card for the installer from our own content.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/files.h"
#include "cli/program.h"
#include "formats/tool_support.h"
#include "platform/host_file.h"
#include "sample_card.h"

namespace {

using cli::Context;

// Accepts only a whole non-negative decimal: "12" gives 12, while "", "12x" and "-1" are refused.
// On refusal, value keeps what it held.
bool Number(const std::string& text, int64_t* value) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0) return false;
  *value = v;
  return true;
}

// "MODELS[:VERSION]".
bool ModelsAndVersion(const std::string& text, std::string* models, int64_t* version) {
  const size_t colon = text.find(':');
  *models = text.substr(0, colon);
  return !models->empty() &&
         (colon == std::string::npos || Number(text.substr(colon + 1), version));
}

// Empty parts are dropped: "EN,,FR," gives {"EN", "FR"} and "" gives none. The loop runs while
// start <= size so the last part is taken, and find's npos is clamped to the size so the loop
// ends.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

// Refuses on the first faulty argument before any file is written. Voice names are checked later,
// by MakeSampleCard.
int Run(const cli::Arguments& args, Context& context) {
  samplecard::Options o;
  o.out = args.positional[0];
  if (o.out == "-") return cli::UsageError(context, "a card is a folder; - is not one");
  o.screen = args.Value("--screen", o.screen);
  o.rdb = args.Value("--rdb");
  if (args.Has("--voices")) o.voices = SplitCommas(args.Value("--voices"));
  o.rondel = args.Has("--rondel");
  if (args.Has("--update") &&
      !ModelsAndVersion(args.Value("--update"), &o.update_models, &o.update_version)) {
    return cli::UsageError(
        context, "--update takes MODELS[:VERSION], not \"" + args.Value("--update") + "\"");
  }
  if (args.Has("--demo") &&
      !ModelsAndVersion(args.Value("--demo"), &o.demo_models, &o.demo_version)) {
    return cli::UsageError(context,
                           "--demo takes MODELS[:VERSION], not \"" + args.Value("--demo") + "\"");
  }
  if (args.Has("--defaults")) {
    const std::vector<std::string> parts = SplitCommas(args.Value("--defaults"));
    int64_t language = 0, keyboard = 0;
    // LANG must be at least 1, since a zero default_language means no DEFAULT.BIN is written; KB
    // may be 0 and is 0 when left out. "3" gives language 3 and keyboard 0, while "0,1" and
    // "1,2,3" are refused.
    if (parts.empty() || parts.size() > 2 || !Number(parts[0], &language) || language < 1 ||
        (parts.size() == 2 && !Number(parts[1], &keyboard))) {
      return cli::UsageError(
          context, "--defaults takes LANG[,KB], not \"" + args.Value("--defaults") + "\"");
    }
    o.default_language = static_cast<int32_t>(language);
    o.default_keyboard = static_cast<int32_t>(keyboard);
  }
  // The 0 to 1 << 20 range comes from the option table; 0 adds no extra content.
  o.size_mib = static_cast<uint64_t>(args.Number("--size", 0));
  // An existing plain file at OUT is refused; a missing OUT is created later by MakeSampleCard.
  if (platform::PathExists(o.out) && !platform::IsDirectory(o.out))
    return cli::Fail(context, o.out + " is not a folder");
  // An installer already in place marks an earlier card, and only then is --force needed.
  const std::string installer = o.out + "/Kelbrin/Kelbrin.exe";
  if (platform::PathExists(installer) && !args.Has("--force")) {
    return cli::Fail(context, o.out + " holds a product card already (" + installer +
                                  "); --force writes the new card over it");
  }
  // The opened input stays in scope until MakeSampleCard returns. o.rdb is replaced by the path
  // the InputFile reports, which is the path MakeSampleCard reads.
  std::unique_ptr<cli::InputFile> rdb;
  if (!o.rdb.empty()) {
    auto input = cli::InputFile::Open(o.rdb, context);
    if (!input.ok()) return cli::Fail(context, input.status());
    rdb = std::move(*input);
    o.rdb = rdb->path();
  }
  std::string why;
  if (!samplecard::MakeSampleCard(o, &why)) return cli::Fail(context, why);
  if (!context.quiet) context.out << "samplecard: made a product card in " << o.out << "\n";
  return cli::kDone;
}

// The single command row has a null name and takes exactly one positional, OUT. The option limits
// are in the table below.
const cli::Program kSamplecard = {
    "samplecard",
    "writes a product card for the installer from our own content",
    {{nullptr,
      "",
      "OUT [options] [--force]",
      "Writes a product card into the folder OUT (a card's host folder, such as\n"
      "DEVICE/cards/Storage Card): Kelbrin\\Kelbrin.exe and Kelbrin.rdb, the boot\n"
      "splash pictures, Nuvexa\\ with Common.zdb, Pocket.zdb, the copy items and\n"
      "the voice packages, each with a test sample. A folder that holds a card\n"
      "already is written over only with --force.\n"
      "\n"
      "  --screen WxH          480x272 (default) or 320x240: the Kelbrin.rdb of that size\n"
      "  --rdb FILE            take Kelbrin.rdb from FILE instead (-: the standard input)\n"
      "  --voices A,B,...      voice packages (default EN): FR EN GE SP IT NE PO FL NO SW\n"
      "                        DA FI PL CZ EN_US\n"
      "  --rondel              add RondelPocket.zdb, which brings the GPS utility\n"
      "  --update MODELS[:V]   add Kelbrin\\update_rom.zdb with a component for the\n"
      "                        device models MODELS (such as 1|2|3), version V (1)\n"
      "  --demo MODELS[:V]     add Kelbrin\\demo_flash.zdb, demonstration data\n"
      "  --defaults LANG[,KB]  put a DEFAULT.BIN with interface language LANG and\n"
      "                        keyboard KB into Common.zdb\n"
      "  --size MIB            add MIB MiB of content (maps and copy items), for benchmarks\n",
      {{.name = "--screen", .values = 1, .choices = "480x272|320x240"},
       {.name = "--rdb", .values = 1},
       {.name = "--voices", .values = 1},
       {.name = "--rondel"},
       {.name = "--update", .values = 1},
       {.name = "--demo", .values = 1},
       {.name = "--defaults", .values = 1},
       {.name = "--size", .values = 1, .low = 0, .high = 1 << 20},
       {.name = "--force", .short_name = "-f"}},
      1,
      1,
      0,
      Run}},
};

}  // namespace

int main(int argc, char** argv) {
  formats::StartTool("samplecard");
  return cli::Main(kSamplecard, argc, argv);
}
