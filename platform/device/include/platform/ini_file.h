// A small INI reader and editor for device.ini.
//
//   ; comment               # comment
//   [section]
//   key = value             ; a comment after blanks
//   name = "quoted; value"
//
// Section and key names compare without regard to case. Edits keep every
// other line, comments included, as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

class IniFile {
 public:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
    int line;  // 1-based
  };

  // Fails (kCorrupt, "line N: why") for a line that is neither a section, a
  // key = value pair, a comment nor blank. Never crashes on any input; NUL
  // bytes and overlong lines are errors.
  Status Parse(std::string_view text);

  // The value of `key` in `section`, or null.
  const std::string* Get(std::string_view section, std::string_view key) const;
  // Every entry of `section`, in file order.
  std::vector<const Entry*> SectionEntries(std::string_view section) const;
  const std::vector<Entry>& entries() const { return entries_; }

  // Replaces the value of `key` (the line keeps its place) or appends the key
  // to its section, creating the section at the end when missing.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes `key`'s line; false when there was none.
  bool Remove(std::string_view section, std::string_view key);
  std::string Text() const;

 private:
  void Reparse();
  int FindEntry(std::string_view section, std::string_view key) const;

  std::vector<std::string> lines_;
  std::vector<Entry> entries_;
  std::vector<std::pair<std::string, int>> sections_;  // name, line index
};

// Compares names without regard to case (UTF-8 text, folded as device names).
bool SameName(std::string_view a, std::string_view b);

}  // namespace platform
