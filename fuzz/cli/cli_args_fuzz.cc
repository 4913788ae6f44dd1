// The shared command line of the host tools on arbitrary words (split at
// NUL bytes), and the escaping of names read from files on arbitrary bytes:
// nothing it prints may hold a control character or break UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/program.h"
#include "cli/text.h"

namespace {

// Handler for both commands. Every parsed option name must begin with a dash, and reading --size
// as a number must not crash whatever was given. It always reports kDone, so any other status
// comes from parsing.
int Check(const cli::Arguments& args, cli::Context&) {
  for (const auto& [name, values] : args.options) {
    if (name.empty() || name[0] != '-') std::abort();
  }
  (void)args.Number("--size", 0);
  return cli::kDone;
}

// Two commands whose options cover a numeric range, a choice list, a short alias and a two-value
// option, plus an open-ended positional list under run.
const cli::Program kProgram = {
    "fuzz",
    "a program to parse",
    {
        {"make",
         "",
         "OUT DIR",
         "",
         {{.name = "--size", .values = 1, .low = 1, .high = 100},
          {.name = "--codec", .values = 1, .choices = "zlib|raw"},
          {.name = "--force", .short_name = "-f"},
          {.name = "--pair", .values = 2}},
         2,
         2,
         0,
         Check},
        {"run",
         "",
         "DIR PROGRAM [ARGS...]",
         "",
         {{.name = "--wait"}},
         2,
         cli::kAnyNumber,
         2,
         Check},
    },
};

// Well-formed UTF-8 without C0, DEL or C1 controls.
bool Clean(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the sequence length: 0xF0 and up is four, 0xE0 three and 0xC2 two.
    // Continuation bytes 0x80–0xBF and the overlong leads 0xC0–0xC1 give zero and are refused.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // Keeps the lead byte's payload bits. For length 2, 0x7F >> 2 is 0x1F, so five bits remain;
    // for length 4, 0x07 leaves three.
    unsigned value = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      value = value << 6 | (b & 0x3F);
    }
    // Values below 0xA0 are the C1 controls 0x80–0x9F, since two-byte forms start at 0x80.
    // Surrogates and values past U+10FFFF are also refused.
    if (value < 0xA0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!Clean(cli::Printable(bytes))) std::abort();
  // Escaped names must stay clean both as they are and after separators are converted.
  if (!Clean(cli::HostSeparators(cli::Printable(bytes)))) std::abort();

  std::vector<std::string> words;
  size_t start = 0;
  // Running to i == size closes the last word. Empty input gives one empty word, and "a\0" gives
  // "a" and "".
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\0') {
      words.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  std::istringstream in;
  std::ostringstream out, err;
  cli::Context context{in, out, err};
  const int status = cli::Run(kProgram, words, context);
  // Parsing may only succeed or report a usage error. A usage error must write its message to err
  // and nothing to out.
  if (status != cli::kDone && status != cli::kUsage) std::abort();
  if (status == cli::kUsage && (err.str().empty() || !out.str().empty())) std::abort();
  return 0;
}
