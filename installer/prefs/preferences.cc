/*
 * Keeps the ten preference sections in memory and converts them to and from the version-112 file
 * layout. Encode and ReadFrom both hand a Writer or Reader to prefs_sections::WalkAll, so a single
 * field list sets the byte order in both directions. ReadFrom checks the version itself, reads
 * into copies of the current fields, and replaces the sections only when every field read. Load
 * reads a file whole and parses it through LoadBytes. Save writes Encode's bytes through a
 * replacement file and clears the changed flags only after the commit succeeds. Preferences and
 * DropPreferences manage one process-wide object.
 */
#include "prefs/preferences.h"

#include <bit>
#include <cstring>

#include "platform/byte_order.h"
#include "preferences_sections.h"
#include "prefs/preferences_format.h"
#include "storage/file_operations.h"
#include "storage/file_stream.h"
#include "storage/memory_stream.h"
#include "storage/replacement_file.h"

namespace fw {
namespace {

using platform::Status;
using platform::StatusCode;

// Texts longer than this are taken for damage: the navigation software keeps
// names and codes there, and one count must not claim the whole memory.
constexpr int32_t kLongestText = 1 << 20;

// Reads the fields from a stream, checking each against the bytes left. The
// first failure sticks: later fields read nothing.
class Reader {
 public:
  // left_ is what the stream still holds from its current position, so every count and read below
  // is checked against bytes that really remain, not against the file's size.
  explicit Reader(CStream& stream) : stream_(stream), left_(stream.Size() - stream.Position()) {}

  void Byte(uint8_t& v) { Take(&v, 1); }
  void Int(int32_t& v) {
    uint8_t b[4];
    if (Take(b, 4)) v = platform::LoadI32(b);
  }
  void Double(double& v) {
    uint8_t b[8];
    if (!Take(b, 8)) return;
    v = std::bit_cast<double>(platform::LoadU64(b));
  }
  void Raw(uint8_t* p, size_t n) { Take(p, static_cast<int64_t>(n)); }
  // Count with a minimum of one byte per character already refuses any length beyond the bytes
  // left, so the 1 MiB bound only caps large streams; both failures report the offset of the count
  // itself. A zero count gives an empty text without reading, and on failure t keeps its earlier
  // value.
  void Text(CNarrowString& t) {
    const int32_t n = Count(1, "text");
    if (!ok_) return;
    if (n > kLongestText) {
      Fail("text longer than 1 MiB", -kCountBytesBack);
      return;
    }
    CNarrowString text = CNarrowString::OfLength(n, false);
    if (n > 0 && Take(text.MutableText(), n)) t = text;
    if (n == 0) t = CNarrowString();
  }
  // strnlen stops at the first zero byte and never looks past 4 bytes, so "L\0Q" gives "L" and
  // four non-zero bytes give a 4-character code without needing a terminator.
  void Code(CNarrowString& code) {
    char b[prefs_format::kCodeBytes];
    if (!Take(b, sizeof b)) return;
    code = CNarrowString(b, static_cast<int>(strnlen(b, sizeof b)));
  }
  // Elements go into a local vector and replace pairs only when all of them read, so a failure
  // part way leaves the caller's pairs as they were; the count was checked at 8 bytes per pair,
  // the size of two empty texts.
  void Pairs(std::vector<std::pair<CNarrowString, CNarrowString>>& pairs) {
    const int32_t n = Count(prefs_format::kTextPairMinBytes, "text pair");
    std::vector<std::pair<CNarrowString, CNarrowString>> read;
    for (int32_t i = 0; ok_ && i < n; ++i) {
      read.emplace_back();
      Text(read.back().first);
      Text(read.back().second);
    }
    if (ok_) pairs = std::move(read);
  }
  void Items(std::vector<int32_t>& items) {
    const int32_t n = Count(prefs_format::kItemBytes, "item");
    // After a failed count n is 0 and ok_ false, so no vector is sized from a bad count; a good n
    // is at most left_/4, so the vector never outgrows the remaining bytes.
    std::vector<int32_t> read(ok_ ? static_cast<size_t>(n) : 0);
    for (int32_t& item : read) Int(item);
    if (ok_) items = std::move(read);
  }

  bool ok() const { return ok_; }
  int64_t offset() const { return offset_; }
  const std::string& why() const { return why_; }
  bool read_failed() const { return read_failed_; }

 private:
  static constexpr int64_t kCountBytesBack = prefs_format::kCountBytes;

  // A count of elements of at least `min_bytes` each, which must fit the
  // bytes left.
  int32_t Count(int min_bytes, const char* what) {
    int32_t n = 0;
    Int(n);
    if (!ok_) return 0;
    // Dividing left_ rather than multiplying n avoids overflow: 0x40000000 items of 4 bytes would
    // wrap an int32 product, yet 0x40000000 > left_/4 refuses it. The count's own 4 bytes are
    // already gone from left_ here, and offset_ is moved back 4 so the reported offset is where
    // the count starts.
    if (n < 0 || n > left_ / min_bytes) {
      Fail(std::string(what) + " count " + std::to_string(n) + " does not fit the " +
               std::to_string(left_) + " bytes left",
           -kCountBytesBack);
      return 0;
    }
    return n;
  }
  // Once ok_ is false nothing more is read, so later fields keep their earlier values. A request
  // beyond left_ fails without touching the stream and without advancing offset_, which therefore
  // names the field's start; a short stream read sets read_failed_, which ReadFrom reports as
  // kIoError instead of kCorrupt.
  bool Take(void* p, int64_t n) {
    if (!ok_) return false;
    if (n > left_)
      return Fail("cut short: " + std::to_string(n) + " bytes wanted, " + std::to_string(left_) +
                  " left");
    if (n > 0 && stream_.Read(p, static_cast<int32_t>(n)) != n) {
      read_failed_ = true;
      return Fail("unreadable");
    }
    left_ -= n;
    offset_ += n;
    return true;
  }
  bool Fail(std::string why, int64_t back = 0) {
    ok_ = false;
    why_ = std::move(why);
    offset_ += back;
    return false;
  }

  CStream& stream_;
  int64_t left_;
  // offset_ counts from the start of the file, and ReadFrom consumes the 4-byte version before the
  // Reader is made, so it begins at 4.
  int64_t offset_ = prefs_format::kCountBytes;  // the version comes first
  bool ok_ = true;
  bool read_failed_ = false;
  std::string why_;
};

// Offers the same calls as Reader for WalkAll but appends to a byte vector and cannot fail.
// Integers are stored low byte first, and a double as its bit pattern, low 32 bits then high.
class Writer {
 public:
  void Byte(const uint8_t& v) { bytes_.push_back(v); }
  void Int(const int32_t& v) { U32(static_cast<uint32_t>(v)); }
  void Double(const double& v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void Raw(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  void Text(const CNarrowString& t) {
    Int(t.Length());
    Raw(reinterpret_cast<const uint8_t*>(t.Text()), static_cast<size_t>(t.Length()));
  }
  // The buffer starts zeroed and at most 4 bytes are copied, so shorter codes are padded with
  // zeros and longer ones are cut to 4.
  void Code(const CNarrowString& code) {
    uint8_t b[prefs_format::kCodeBytes] = {};
    std::memcpy(b, code.Text(), std::min<size_t>(sizeof b, static_cast<size_t>(code.Length())));
    Raw(b, sizeof b);
  }
  void Pairs(const std::vector<std::pair<CNarrowString, CNarrowString>>& pairs) {
    Int(static_cast<int32_t>(pairs.size()));
    for (const auto& [a, b] : pairs) {
      Text(a);
      Text(b);
    }
  }
  void Items(const std::vector<int32_t>& items) {
    Int(static_cast<int32_t>(items.size()));
    for (int32_t item : items) Int(item);
  }
  // The bytes are moved out, so each Writer yields its output once; Encode uses a fresh one per
  // call.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

// Paths are held as narrow strings; messages and status paths carry them as UTF-8, converted
// through a wide string.
std::string Host(const CNarrowString& path) { return WideToUtf8(NarrowToWide(path)); }

Status FileFailure(const char* what, const CNarrowString& path, platform::FsStatus status) {
  return platform::ToStatus(status, std::string(what) + " " + Host(path), Host(path));
}

// Created by the first Preferences call and held with its own count until DropPreferences.
CPreferences* g_preferences = nullptr;

}  // namespace

void CPreferences::SetValuesAB(int32_t a, int32_t b) {
  section0.Set([&](PrefsSection0& s) {
    s.value_a = a;
    s.value_b = b;
  });
}

void CPreferences::SetText2(const CNarrowString& text) {
  section3.Set([&](PrefsSection3& s) { s.text2 = text; });
}

void CPreferences::SetDistanceUnit(int32_t unit) {
  section4.Set([&](PrefsSection4& s) { s.distance_unit = unit; });
}

void CPreferences::SetModeFlag(uint8_t flag) {
  section4.Set([&](PrefsSection4& s) { s.mode_flag = flag; });
}

void CPreferences::SetVoiceGuidance(uint8_t flag) {
  // The false passed to Set, here and in SetTimeFormat, changes the field without marking the
  // section changed or calling its listeners (the tests check both), so these two setters alone
  // never make Save write.
  voice.Set([&](PrefsVoiceSection& s) { s.voice_guidance = flag; }, false);
}

void CPreferences::SetVolumePercent(int32_t percent) {
  // Only the first of the levels is set, as a percent: the installer passes 52428 * 100 / 65535,
  // which is 80 in integer arithmetic.
  voice.Set([&](PrefsVoiceSection& s) { s.levels[0] = percent; });
}

void CPreferences::SetVoiceLanguage(int32_t language) {
  voice.Set([&](PrefsVoiceSection& s) { s.voice_language = language; });
}

void CPreferences::SetInterfaceLanguage(int32_t language) {
  general.Set([&](PrefsGeneralSection& s) {
    s.interface_language = language;
    // Language 1 clears flag4 and no other language sets it again, so it stays 0 after switching
    // away.
    if (language == 1) s.flag4 = 0;
  });
}

void CPreferences::SetKeyboardLayout(int32_t layout) {
  general.Set([&](PrefsGeneralSection& s) { s.keyboard_layout = layout; });
}

void CPreferences::SetTimeFormat(int32_t format) {
  general.Set([&](PrefsGeneralSection& s) { s.time_format = format; }, false);
}

bool CPreferences::AnyChanged() const {
  return section0.Changed() || section1.Changed() || section2.Changed() || section3.Changed() ||
         section4.Changed() || section5.Changed() || voice.Changed() || text_pairs.Changed() ||
         section8.Changed() || general.Changed();
}

// The flags are written directly, so no listener hears of it; Save calls this only after a
// successful commit.
void CPreferences::ClearChanged() {
  section0.changed_ = section1.changed_ = section2.changed_ = section3.changed_ = false;
  section4.changed_ = section5.changed_ = voice.changed_ = text_pairs.changed_ = false;
  section8.changed_ = general.changed_ = false;
}

prefs_sections::AllFields CPreferences::CurrentFields() const {
  return {section0.Get(), section1.Get(), section2.Get(),   section3.Get(), section4.Get(),
          section5.Get(), voice.Get(),    text_pairs.Get(), section8.Get(), general.Get()};
}

std::vector<uint8_t> CPreferences::Encode() const {
  Writer w;
  w.Int(prefs_format::kVersion);
  const prefs_sections::AllFields all = CurrentFields();
  prefs_sections::WalkAll(w, all);
  return w.Take();
}

platform::Status CPreferences::ReadFrom(CStream& stream, const CNarrowString& name) {
  uint8_t version[prefs_format::kCountBytes];
  // The version is read straight from the stream before any Reader exists. Fewer than 4 bytes
  // gives kCorrupt at offset 0, another value gives kUnsupported, and in both cases no field
  // changes.
  if (stream.Read(version, sizeof version) != static_cast<int32_t>(sizeof version)) {
    return Status(StatusCode::kCorrupt, Host(name) + ": no version", Host(name), 0);
  }
  const int32_t v = platform::LoadI32(version);
  if (v != prefs_format::kVersion) {
    return Status(StatusCode::kUnsupported,
                  Host(name) + ": version " + std::to_string(v) + ", not 112", Host(name), 0);
  }
  // Into copies of the current fields, so that the fields the file does not
  // hold stay as they are and a file that does not read changes nothing.
  prefs_sections::AllFields f = CurrentFields();
  Reader r(stream);
  prefs_sections::WalkAll(r, f);
  // The reported offset is the start of the field or count that failed, taken from the Reader.
  if (!r.ok()) {
    return Status(r.read_failed() ? StatusCode::kIoError : StatusCode::kCorrupt,
                  Host(name) + ": " + r.why(), Host(name), r.offset());
  }
  // fields_ is assigned directly rather than through Set, so a load marks no section changed and
  // calls no listener.
  section0.fields_ = std::move(f.s0);
  section1.fields_ = std::move(f.s1);
  section2.fields_ = std::move(f.s2);
  section3.fields_ = std::move(f.s3);
  section4.fields_ = std::move(f.s4);
  section5.fields_ = std::move(f.s5);
  voice.fields_ = std::move(f.s6);
  text_pairs.fields_ = std::move(f.s7);
  section8.fields_ = std::move(f.s8);
  general.fields_ = std::move(f.s9);
  return Status();
}

platform::Status CPreferences::LoadBytes(const uint8_t* data, size_t size,
                                         const CNarrowString& name) {
  CRef<CMemoryStream> stream = MakeRef<CMemoryStream>(data, size);
  return ReadFrom(*stream, name);
}

platform::Status CPreferences::Load(const CNarrowString& path) {
  // A missing path and a folder both give kNotFound before any open is tried.
  if (!IsFile(path)) {
    return Status(StatusCode::kNotFound, "no file " + Host(path), Host(path));
  }
  CRef<CFileStream> file = MakeRef<CFileStream>(false);
  file->Open(path, true, true);
  if (file->Failed()) return FileFailure("cannot open", path, file->LastStatus());
  // A preferences file is a few hundred bytes: read it in one piece and parse
  // it in memory; a larger one is parsed straight from the file.
  constexpr int64_t kWholeRead = 1 << 20;
  const int64_t size = file->Size();
  if (size > kWholeRead) {
    Status s = ReadFrom(*file, path);
    file->Close();
    return s;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // The whole file is asked for in one Read. A negative result is a read failure, while fewer
  // bytes are kept and then refused by the parser as cut short.
  const int32_t got = size > 0 ? file->Read(bytes.data(), static_cast<int32_t>(size)) : 0;
  const platform::FsStatus status = file->LastStatus();
  file->Close();
  if (got < 0) return FileFailure("cannot read", path, status);
  // Fewer bytes than the size said (the file shrank, the medium went): what
  // was read is parsed and found short.
  bytes.resize(static_cast<size_t>(got));
  return LoadBytes(bytes.data(), bytes.size(), path);
}

platform::Status CPreferences::Save(const CNarrowString& path, bool force, bool* wrote) {
  *wrote = false;
  // Nothing is written unless a section changed or force is set; *wrote tells the caller which
  // happened.
  if (!force && !AnyChanged()) return Status();
  const std::vector<uint8_t> bytes = Encode();
  CReplacementFile file;
  if (Status s = file.Create(path); !s.ok()) return s;
  size_t done = 0;
  while (done < bytes.size()) {
    // Pieces of at most 64 KiB keep each Write length well inside int32.
    const int32_t piece = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, 1 << 16));
    file.Stream().Write(bytes.data() + done, piece);
    // Returning before Commit leaves the changed flags set, so a later Save tries again; the tests
    // show the old file stays whole and no temporary file remains.
    if (file.Stream().Failed())
      return FileFailure("cannot write", file.TemporaryPath(), file.Stream().LastStatus());
    done += static_cast<size_t>(piece);
  }
  if (Status s = file.Commit(); !s.ok()) return s;
  ClearChanged();
  *wrote = true;
  return Status();
}

CRef<CPreferences> Preferences() {
  if (g_preferences == nullptr) {
    g_preferences = new CPreferences();
    // This extra count keeps the object alive between calls even when no caller holds a reference.
    g_preferences->Acquire();  // the process's own count
  }
  return CRef<CPreferences>(g_preferences);
}

void DropPreferences() {
  if (CPreferences* p = g_preferences) {
    // The pointer is cleared before Release, so the next Preferences call builds a new object from
    // the defaults.
    g_preferences = nullptr;
    p->Release();
  }
}

}  // namespace fw
