/*
 * Parses device.ini text into raw lines, and from those derives a list of entries and section
 * headers; edits work by rewriting lines. Parse splits the text at '\n' and checks every line.
 * Only when all lines pass does Reparse rebuild entries_ and sections_ from lines_. Set and Remove
 * change lines_ and then call Reparse, so after each edit the entries' line numbers match lines_
 * again. Text joins lines_ back, so untouched lines, comments included, come out as they were
 * read.
 */
#include "platform/ini_file.h"

#include "platform/unicode.h"

namespace platform {
namespace {

// Parse rejects any line longer than this (64 KiB) with kCorrupt.
constexpr size_t kLongestLine = 64 * 1024;

// Strips a trailing '\r' as well as blanks, so CRLF files parse the same as LF files.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The value without its comment: a ";" or "#" after a blank starts one.
std::string_view ValueOf(std::string_view raw) {
  raw = Trim(raw);
  // A value that opens with a quote ends at the next quote, and whatever follows is dropped, a
  // comment included. With no closing quote, the value falls through to the unquoted rules and
  // keeps its quote.
  if (raw.size() >= 2 && raw.front() == '"') {
    const size_t close = raw.find('"', 1);
    if (close != std::string_view::npos) return raw.substr(1, close - 1);
  }
  // Starts at 1 because a trimmed value cannot begin with a blank, so a leading ';' is data: "key
  // = ;x" gives ";x" and "a;b" stays whole, but "a ;b" gives "a".
  for (size_t i = 1; i < raw.size(); ++i) {
    if ((raw[i] == ';' || raw[i] == '#') && (raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
      return Trim(raw.substr(0, i));
    }
  }
  return raw;
}

// True when reading the line back would change the value: ValueOf trims outer spaces, takes a
// leading quote as an opening quote, and cuts at a blank followed by ';' or '#'.
bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  return value.front() == ' ' || value.back() == ' ' || value.front() == '"' ||
         value.find(" ;") != std::string_view::npos || value.find(" #") != std::string_view::npos ||
         value.find("\t;") != std::string_view::npos || value.find("\t#") != std::string_view::npos;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  return EqualsIgnoreCase(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

Status IniFile::Parse(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  // The empty piece after a final newline is not kept, so "a=1\n" gives one line; Text adds the
  // newline back.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines_.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    auto bad = [&](const char* why) {
      return Status(StatusCode::kCorrupt, "line " + std::to_string(i + 1) + ": " + why);
    };
    if (line.size() > kLongestLine) return bad("line too long");
    if (line.find('\0') != std::string::npos) return bad("NUL byte");
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') continue;
    if (t.front() == '[') {
      const size_t close = t.find(']');
      // A header needs a ']' and a non-blank name; text after the ']' is not checked.
      if (close == std::string_view::npos || Trim(t.substr(1, close - 1)).empty()) {
        return bad("bad section header");
      }
      continue;
    }
    const size_t equals = t.find('=');
    // Only a non-blank key before the first '=' is required; the value may be empty and may itself
    // contain '='.
    if (equals == std::string_view::npos || Trim(t.substr(0, equals)).empty()) {
      return bad("expected key = value");
    }
  }
  // Entries are rebuilt only after every line has passed.
  Reparse();
  return Status();
}

void IniFile::Reparse() {
  entries_.clear();
  sections_.clear();
  std::string section;
  // Entries before any header get the section "". A name may head several sections; sections_
  // records each header by its 0-based index, while Entry::line is 1-based.
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view t = Trim(lines_[i]);
    if (t.empty() || t.front() == ';' || t.front() == '#') continue;
    if (t.front() == '[') {
      const size_t close = t.find(']');
      if (close == std::string_view::npos) continue;
      section = std::string(Trim(t.substr(1, close - 1)));
      sections_.emplace_back(section, static_cast<int>(i));
      continue;
    }
    const size_t equals = t.find('=');
    if (equals == std::string_view::npos) continue;
    entries_.push_back({section, std::string(Trim(t.substr(0, equals))),
                        std::string(ValueOf(t.substr(equals + 1))), static_cast<int>(i) + 1});
  }
}

int IniFile::FindEntry(std::string_view section, std::string_view key) const {
  // Scans in file order, so with duplicate keys Get, Set and Remove all act on the first one.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (SameName(entries_[i].section, section) && SameName(entries_[i].key, key)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

const std::string* IniFile::Get(std::string_view section, std::string_view key) const {
  const int i = FindEntry(section, key);
  return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].value;
}

std::vector<const IniFile::Entry*> IniFile::SectionEntries(std::string_view section) const {
  std::vector<const Entry*> out;
  for (const Entry& e : entries_) {
    if (SameName(e.section, section)) out.push_back(&e);
  }
  return out;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  // The key is written as the caller gave it, so a replaced line takes the caller's spelling and
  // the form "key = value", and any comment that was on that line is lost.
  std::string line = std::string(key) + " = ";
  line += NeedsQuotes(value) ? "\"" + std::string(value) + "\"" : std::string(value);
  const int existing = FindEntry(section, key);
  if (existing >= 0) {
    lines_[static_cast<size_t>(entries_[static_cast<size_t>(existing)].line - 1)] = line;
  } else {
    // After the last non-blank line of the section's last occurrence.
    int header = -1;
    // The last matching header wins, so a new key goes into the section's last occurrence.
    for (const auto& [name, index] : sections_) {
      if (SameName(name, section)) header = index;
    }
    if (header < 0) {
      // A blank line separates the new section from non-blank text before it.
      if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
      lines_.push_back("[" + std::string(section) + "]");
      lines_.push_back(line);
    } else {
      size_t at = static_cast<size_t>(header) + 1;
      size_t insert = at;
      // Scans up to the next line that starts with '['. insert follows the last non-blank line
      // seen, and comments count as non-blank. Example: header at 2, "a = 1" at 3, a blank at 4,
      // "[next]" at 5 gives insert 4, so the blank stays before the next section.
      for (; at < lines_.size() && Trim(lines_[at]).substr(0, 1) != "["; ++at) {
        if (!Trim(lines_[at]).empty()) insert = at + 1;
      }
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), line);
    }
  }
  // Lines after the edit have shifted, so the entries are rebuilt.
  Reparse();
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
  const int existing = FindEntry(section, key);
  if (existing < 0) return false;
  lines_.erase(lines_.begin() + (entries_[static_cast<size_t>(existing)].line - 1));
  Reparse();
  return true;
}

// Every line, the last one included, ends with '\n'.
std::string IniFile::Text() const {
  std::string out;
  for (const std::string& line : lines_) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace platform
