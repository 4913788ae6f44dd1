// How the host programs name things in what they print.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "1 POI", "2 POIs", "0 entries": the count and the noun in its number;
// the plural is `noun` + "s" unless given.
std::string Count(uint64_t count, std::string_view noun, std::string_view plural = {});

// The refusal of outputs already there (at least one): "a.txt exists
// (--force replaces it)", "a.txt and 2 other files exist (--force replaces
// them)"; `noun` names the others.
std::string InTheWay(const std::vector<std::string>& existing, std::string_view noun = "file");

// A name read from a file, safe to print on a terminal: control characters
// (C0, DEL and C1) become \t, \n, \r or \xHH (\u0085 for a C1 code point),
// and bytes that are not UTF-8 become \xHH. Everything else is unchanged.
std::string Printable(std::string_view name);

// A name whose folders are separated by backslashes (an entry of an archive,
// a device path) with the host's separator instead.
std::string HostSeparators(std::string_view name);

// The operating system's text for an error number ("No such file or directory").
std::string SystemError(int error);

}  // namespace cli
