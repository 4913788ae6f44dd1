// samplecard: writes a product card for the installer from our own content.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/tool_support.h"
#include "sample_card.h"

namespace {

const char kUsage[] =
    "usage: samplecard OUT [options]\n"
    "Writes a product card into the folder OUT (a card's host folder, such as\n"
    "DEVICE/cards/Storage Card): Kelbrin\\Kelbrin.exe and Kelbrin.rdb, the boot\n"
    "splash pictures, Nuvexa\\ with Common.zdb, Pocket.zdb, the copy items and\n"
    "the voice packages, each with a test sample.\n"
    "\n"
    "  --screen WxH          480x272 (default) or 320x240: the Kelbrin.rdb of that size\n"
    "  --rdb FILE            take Kelbrin.rdb from FILE instead\n"
    "  --voices A,B,...      voice packages (default EN): FR EN GE SP IT NE PO FL NO SW\n"
    "                        DA FI PL CZ EN_US\n"
    "  --rondel              add RondelPocket.zdb, which brings the GPS utility\n"
    "  --update MODELS[:V]   add Kelbrin\\update_rom.zdb with a component for the\n"
    "                        device models MODELS (such as 1|2|3), version V (1)\n"
    "  --demo MODELS[:V]     add Kelbrin\\demo_flash.zdb, demonstration data\n"
    "  --defaults LANG[,KB]  put a DEFAULT.BIN with interface language LANG and\n"
    "                        keyboard KB into Common.zdb\n"
    "  --size MIB            add MIB MiB of content (maps and copy items), for benchmarks\n";

int Usage(const std::string& why) { return formats::ToolFail(why + "\n" + kUsage); }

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
  return !models->empty() && (colon == std::string::npos || Number(text.substr(colon + 1), version));
}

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

}  // namespace

int main(int argc, char** argv) {
  formats::StartTool("samplecard");
  samplecard::Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--rondel") {
      o.rondel = true;
    } else if (a == "--screen" && has_value) {
      o.screen = args[++i];
      if (o.screen != "480x272" && o.screen != "320x240") return Usage("no screen size " + o.screen);
    } else if (a == "--rdb" && has_value) {
      o.rdb = args[++i];
    } else if (a == "--voices" && has_value) {
      o.voices = SplitCommas(args[++i]);
    } else if (a == "--update" && has_value) {
      if (!ModelsAndVersion(args[++i], &o.update_models, &o.update_version)) return Usage("--update MODELS[:V]");
    } else if (a == "--demo" && has_value) {
      if (!ModelsAndVersion(args[++i], &o.demo_models, &o.demo_version)) return Usage("--demo MODELS[:V]");
    } else if (a == "--defaults" && has_value) {
      const std::vector<std::string> parts = SplitCommas(args[++i]);
      int64_t language = 0, keyboard = 0;
      if (parts.empty() || parts.size() > 2 || !Number(parts[0], &language) || language < 1 ||
          (parts.size() == 2 && !Number(parts[1], &keyboard))) {
        return Usage("--defaults LANG[,KB]");
      }
      o.default_language = static_cast<int32_t>(language);
      o.default_keyboard = static_cast<int32_t>(keyboard);
    } else if (a == "--size" && has_value) {
      int64_t mib = 0;
      if (!Number(args[++i], &mib)) return Usage("--size takes a number of MiB");
      o.size_mib = static_cast<uint64_t>(mib);
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a + (has_value ? "" : " (or its value is missing)"));
    } else if (o.out.empty()) {
      o.out = a;
    } else {
      return Usage("one card folder only: " + a);
    }
  }
  if (o.out.empty()) return Usage("which card folder?");
  std::string why;
  if (!samplecard::MakeSampleCard(o, &why)) return formats::ToolFail(why);
  return 0;
}
