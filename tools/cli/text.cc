/*
 * Formats counts, refusals and names for messages. Printable() walks the text one unit at a time:
 * ASCII bytes are kept or escaped directly, and any other byte goes through Utf8Length(), whose
 * result decides between escaping a bad byte, escaping a C1 control code point and copying a valid
 * sequence.
 */
#include "cli/text.h"

#include <cstring>

namespace cli {

std::string Count(uint64_t count, std::string_view noun, std::string_view plural) {
  std::string text = std::to_string(count) + " ";
  // Exactly 1 takes the singular; 0 and every other count take the plural, so Count(0, "entry",
  // "entries") is "0 entries".
  if (count == 1) return text.append(noun);
  if (!plural.empty()) return text.append(plural);
  return text.append(noun).append("s");
}

std::string InTheWay(const std::vector<std::string>& existing, std::string_view noun) {
  // Needs at least one name; only the first is shown and the rest are counted, so three names give
  // "a.txt and 2 other files exist ...".
  if (existing.size() == 1) return Printable(existing[0]) + " exists (--force replaces it)";
  return Printable(existing[0]) + " and " +
         Count(existing.size() - 1, std::string("other ").append(noun)) +
         " exist (--force replaces them)";
}

namespace {

void Hex(std::string* out, const char* prefix, unsigned value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  out->append(prefix);
  // Emits `digits` hex digits, most significant first: 0x1B with 2 digits is "1b".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kDigits[(value >> shift) & 15]);
}

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
size_t Utf8Length(std::string_view s, unsigned* code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned lead = byte(0);
  size_t length;
  unsigned value, low = 0x80, high = 0xBF;
  // The bounds keep out overlong forms (leads C0 and C1, and E0 or F0 with a low second byte),
  // surrogates (ED A0 and above) and code points beyond U+10FFFF (F4 90 and above, and leads from
  // F5 on).
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is not well formed.
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    value = value << 6 | (b & 0x3F);
  }
  *code_point = value;
  return length;
}

}  // namespace

std::string Printable(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (c < 0x80) {
      if (c == '\t') {
        out += "\\t";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 || c == 0x7F) {
        Hex(&out, "\\x", c, 2);
      } else {
        out += static_cast<char>(c);
      }
      name.remove_prefix(1);
      continue;
    }
    unsigned code_point = 0;
    const size_t length = Utf8Length(name, &code_point);
    if (length == 0) {
      Hex(&out, "\\x", c, 2);
      name.remove_prefix(1);
    } else if (code_point >= 0x80 && code_point <= 0x9F) {
      Hex(&out, "\\u", code_point, 4);
      name.remove_prefix(length);
    } else {
      out.append(name.substr(0, length));
      name.remove_prefix(length);
    }
  }
  return out;
}

std::string HostSeparators(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Every backslash becomes '/'; nothing else changes.
    if (c == '\\') c = '/';
  }
  return out;
}

std::string SystemError(int error) { return std::strerror(error); }

}  // namespace cli
