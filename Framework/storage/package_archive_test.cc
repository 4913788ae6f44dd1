/*
 * Tests that archives from the package archive writer read back as written and that damaged ones
 * are refused. Memory-stream tests build an archive in a temporary file, open a copy of its bytes,
 * and check round trips, case-blind lookup, the count of live archives, header and chunk checks
 * and entry name rules. The fixture tests extract onto the host file system inside a fresh
 * temporary folder, using a faulty file system to fail writes, paths or single operations, and
 * check the status returned and which files remain.
 */
#include "storage/package_archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/package_archive_writer.h"
#include "platform/byte_order.h"
#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "storage/file_operations.h"
#include "storage/memory_stream.h"

namespace fw {
namespace {

struct Item {
  std::string name;
  std::vector<uint8_t> data;
};

// Seeded, so the same call gives the same bytes again, as the case-lookup test relies on to check
// entry 4.
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(size);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Repeats a 20-character phrase, data that compresses well.
std::vector<uint8_t> TextData(size_t size) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>("navigation map data "[i % 20]);
  return v;
}

// The archive's size is read from the file position once every entry is added, then the whole file
// is read back.
std::vector<uint8_t> Build(const std::vector<Item>& items,
                           formats::PackageArchiveOptions options = {}) {
  std::FILE* f = std::tmpfile();
  formats::PackageArchiveWriter writer(f, options);
  for (const Item& item : items)
    EXPECT_TRUE(writer.AddEntry(item.name, item.data.data(), item.data.size(), nullptr));
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  if (!bytes.empty()) {
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
  return bytes;
}

// Opens a copy of the bytes as a memory stream named test.zdb; the status goes to why, and failure
// gives null.
CRef<CPackageArchive> OpenBytes(const std::vector<uint8_t>& bytes,
                                platform::Status* why = nullptr) {
  CRef<CPackageArchive> archive(new CPackageArchive);
  platform::Status status =
      archive->OpenStream(CRef<CStream>(new CMemoryStream(bytes.data(), bytes.size())), "test.zdb");
  if (why) *why = status;
  if (!status.ok()) return nullptr;
  return archive;
}

std::vector<uint8_t> Extract(CPackageArchive* archive, CArchiveEntry* entry) {
  CRef<CMemoryStream> out(new CMemoryStream);
  platform::Status status = archive->ExtractEntryTo(entry, out.get());
  EXPECT_TRUE(status.ok()) << status.ToString();
  return out->Bytes();
}

const uint32_t kChunk = 4096;

// One entry of each shape: no data at all, data ending on a chunk boundary, data that does not
// compress, a short entry, and two names equal once upper-cased.
std::vector<Item> Items() {
  return {
      {"empty.txt", {}},
      {"maps\\europe\\boundary.bin", TextData(2 * kChunk)},  // ends exactly on a chunk boundary
      {"noise.bin", Noise(3 * kChunk + 17, 1)},              // incompressible: raw chunks
      {"Readme.txt", TextData(100)},
      {"README.TXT", Noise(50, 2)},
      {"one byte", {42}},
  };
}

TEST(PackageArchive, RoundTripsEntriesOfEveryShape) {
  // Each archive is built under both values of the second option, and every entry must keep its
  // name and place and extract to its bytes.
  for (bool store : {false, true}) {
    std::vector<Item> items = Items();
    CRef<CPackageArchive> archive = OpenBytes(Build(items, {kChunk, store, 6}));
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->EntryCount(), static_cast<int>(items.size()));
    for (int i = 0; i < archive->EntryCount(); ++i) {
      EXPECT_EQ(std::string(archive->EntryName(i).View()), items[i].name);
      EXPECT_EQ(Extract(archive.get(), archive->Entry(i)), items[i].data) << items[i].name;
    }
  }
}

TEST(PackageArchive, NamesDifferingInCaseReachTheFirstByName) {
  CRef<CPackageArchive> archive = OpenBytes(Build(Items(), {kChunk, false, 6}));
  ASSERT_TRUE(archive);
  // Both spellings share one upper-cased key, and the index keeps the first, entry 3; entry 4 is
  // reached only by position.
  EXPECT_EQ(archive->FindEntry("readme.TXT"), archive->Entry(3));
  EXPECT_EQ(archive->FindEntry("MAPS\\Europe\\BOUNDARY.bin"), archive->Entry(1));
  EXPECT_EQ(archive->FindEntry("missing"), nullptr);
  EXPECT_EQ(Extract(archive.get(), archive->Entry(4)), Noise(50, 2));
}

// Counted from the number alive before, so other archives alive in the process do not matter.
TEST(PackageArchive, SharedBuffersLiveWhileAnyArchiveDoes) {
  int before = CPackageArchive::LiveCount();
  {
    CRef<CPackageArchive> a(new CPackageArchive);
    CRef<CPackageArchive> b(new CPackageArchive);
    EXPECT_EQ(CPackageArchive::LiveCount(), before + 2);
  }
  EXPECT_EQ(CPackageArchive::LiveCount(), before);
}

// Little-endian writers for patching header fields in place.
void Put64(std::vector<uint8_t>& v, size_t at, uint64_t x) {
  for (int i = 0; i < 8; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

TEST(PackageArchive, RejectsMalformedArchives) {
  // One entry "ab" of 5000 text bytes in chunks of 4096: header 24 bytes,
  // entry length at 4, data size at 12, chunk size at 20, first chunk at 24.
  const std::vector<uint8_t> good = Build({{"ab", TextData(5000)}}, {kChunk, false, 6});
  // The unchanged archive opens, so each case below fails only through its one change.
  ASSERT_TRUE(OpenBytes(good));
  auto with = [&](auto change) {
    std::vector<uint8_t> v = good;
    change(v);
    return v;
  };
  // An entry length of 23 is one byte short of the header; a data size of 9000 is more than two
  // chunks of 4096 give.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty file", {}},
      {"entry length shorter than the header", with([](auto& v) { Put64(v, 4, 23); })},
      {"entry length zero", with([](auto& v) { Put64(v, 4, 0); })},
      {"entry past the end of the file", with([&](auto& v) { Put64(v, 4, good.size() + 1); })},
      {"chunk size above 32768", with([](auto& v) { Put32(v, 20, 32769); })},
      {"stored length above 32768", with([](auto& v) { Put32(v, 24, 40000); })},
      {"chunk past its entry",
       with([&](auto& v) { Put32(v, 24, static_cast<uint32_t>(good.size())); })},
      {"data size larger than the chunks", with([](auto& v) { Put64(v, 12, 9000); })},
      {"chunk size zero", with([](auto& v) { Put32(v, 20, 0); })},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"trailing bytes", with([](auto& v) { v.push_back(0); })},
  };
  // Every case must fail as damage naming the archive: a zero chunk size counts no data, so 5000
  // bytes never add up, and one trailing byte is too few for another entry header.
  for (const Case& c : cases) {
    platform::Status why;
    EXPECT_FALSE(OpenBytes(c.bytes, &why)) << c.what;
    EXPECT_EQ(why.code(), platform::StatusCode::kCorrupt) << c.what;
    EXPECT_EQ(why.file(), "test.zdb") << c.what;
  }
}

TEST(PackageArchive, AChunkThatDoesNotInflateIsReportedAsDamageWithItsOffset) {
  std::vector<uint8_t> bytes = Build({{"ab", TextData(5000)}}, {kChunk, false, 6});
  // Byte 38 lies 10 bytes into the first chunk's data, whose length field is at 24; opening still
  // succeeds, since the chunk checks never inflate.
  bytes[24 + 4 + 10] ^= 0xFF;  // inside the first chunk's zlib stream
  CRef<CPackageArchive> archive = OpenBytes(bytes);
  ASSERT_TRUE(archive);
  CRef<CMemoryStream> out(new CMemoryStream);
  platform::Status status = archive->ExtractEntryTo(archive->Entry(0), out.get());
  EXPECT_EQ(status.code(), platform::StatusCode::kCorrupt);
  EXPECT_EQ(status.file(), "test.zdb");
  // The offset reported is that of the chunk's length field.
  EXPECT_EQ(status.offset(), 24);
}

TEST(PackageArchive, UnsafeNamesAreRecognised) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"file.txt", true},
      {"a\\b\\c.txt", true},
      {"a\\\\b", true},
      {"..name", true},
      {"", false},
      {"..", false},
      {".", false},
      {"a\\..\\b", false},
      {"a\\.\\b", false},
      {"\\Windows\\x", false},
      {"C:x", false},
      {"a/../../b", false},
      {"/etc/passwd", false},
      {"dir\\", false},
      {"a\\..", false},
  };
  // "a\\\\b" passes because an empty part inside a name is allowed, and "..name" because only a
  // whole part of "." or ".." is refused.
  for (const Case& c : cases) EXPECT_EQ(CPackageArchive::IsSafeEntryName(c.name), c.safe) << c.name;
  // A NUL would end the path handed to the system before the part checked.
  EXPECT_FALSE(CPackageArchive::IsSafeEntryName(CNarrowString("a.txt\0.sig", 10)));
}

// Archives on host files, extracted into a private temporary folder.
class PackageArchiveFiles : public ::testing::Test {
 protected:
  // dir_ ends in a backslash for paths handed to the code under test; root_, with slashes, serves
  // the helpers' own host reads and writes.
  void SetUp() override {
    ASSERT_TRUE(platform::MakeUniqueTempDirectory("zdb_test_", &root_));
    dir_ = CNarrowString(root_.c_str()) + "\\";
  }
  void TearDown() override { platform::RemoveTree(root_); }

  CNarrowString WriteArchive(const std::vector<Item>& items) {
    return WriteBytes(Build(items, {kChunk, false, 6}));
  }
  // Every archive goes to the same test.zdb, replacing the one before.
  CNarrowString WriteBytes(const std::vector<uint8_t>& bytes) {
    std::string path = root_ + "/test.zdb";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return CNarrowString(path.c_str());
  }
  std::string Read(const std::string& relative) {
    std::string data;
    // An unreadable file gives "<missing>", which the tests treat as no file.
    if (!platform::ReadWholeFile(root_ + "/" + relative, &data)) return "<missing>";
    return data;
  }
  void Write(const std::string& relative, const std::string& data) {
    ASSERT_TRUE(platform::WriteFileAtomically(root_ + "/" + relative, data));
  }
  // Every name below `relative`, folders with a trailing "/".
  std::vector<std::string> Tree(const std::string& relative) {
    std::vector<std::string> out;
    std::vector<platform::HostEntry> entries;
    platform::ListDirectory(root_ + "/" + relative, &entries);
    for (const auto& e : entries) {
      out.push_back(e.name + (e.directory ? "/" : ""));
      if (e.directory) {
        // Names below a folder follow it, prefixed with its name; the expectations rely on the
        // order the listing gives.
        for (const std::string& below : Tree(relative + "/" + e.name))
          out.push_back(e.name + "/" + below);
      }
    }
    return out;
  }

  platform::ScopedFileSystem host_{platform::HostFileSystem()};
  std::string root_;
  CNarrowString dir_;
};

// Counts progress steps; the tests below expect one per entry extracted.
struct Steps : CProgressSink {
  void Step() override { ++count; }
  int count = 0;
};

using platform::StatusCode;
using ::testing::ElementsAre;

TEST_F(PackageArchiveFiles, ExtractAllRecreatesSubfoldersAndLeavesNothingElse) {
  CNarrowString archive = WriteArchive({
      {"a\\b\\c.txt", {'a', 'b', 'c'}},
      {"top.txt", {'t'}},
      {"a\\\\double.txt", {'d'}},
      {"a/slash.txt", {'s'}},
  });
  int count = 0;
  EXPECT_TRUE(CountArchiveEntries(archive, &count).ok());
  EXPECT_EQ(count, 4);
  Steps steps;
  // "out" is the first level an entry with folders makes.
  platform::Status status = ExtractAllEntries(archive, dir_ + "out\\", &steps);
  EXPECT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(steps.count, 4);
  // "a\\\\double.txt" lands in a with no empty folder, and "a/slash.txt" beside it, since both
  // separators split.
  EXPECT_THAT(Tree("out"),
              ElementsAre("a/", "a/b/", "a/b/c.txt", "a/double.txt", "a/slash.txt", "top.txt"));
  EXPECT_EQ(Read("out/a/b/c.txt"), "abc");

  // TOP.TXT finds top.txt regardless of case; an absent name is kNotFound, and a missing folder
  // fails at creating the file.
  EXPECT_TRUE(ExtractOneEntry(archive, dir_ + "out", "TOP.TXT").ok());
  EXPECT_EQ(ExtractOneEntry(archive, dir_ + "out", "absent.txt").code(), StatusCode::kNotFound);
  EXPECT_EQ(ExtractOneEntry(archive, dir_ + "no such folder", "top.txt").code(),
            StatusCode::kPathNotFound)
      << "the file cannot be created";
}

TEST_F(PackageArchiveFiles, NamesThatLeaveTheFolderStopExtractionWithDamageReported) {
  // Each bad name sits between two good entries: extraction writes first.txt, stops at the bad one
  // with one step counted, and never writes last.txt.
  for (const char* name : {"..\\escaped.txt", "\\rooted.txt", "C:drive.txt", "a\\..\\..\\up.txt"}) {
    CNarrowString archive =
        WriteArchive({{"first.txt", {'1'}}, {name, {'x'}}, {"last.txt", {'2'}}});
    ASSERT_TRUE(CreateFolder(dir_ + "out"));
    Steps steps;
    platform::Status status = ExtractAllEntries(archive, dir_ + "out\\", &steps);
    EXPECT_EQ(status.code(), StatusCode::kCorrupt) << name;
    EXPECT_NE(status.message().find("leaves the destination folder"), std::string::npos)
        << status.ToString();
    EXPECT_EQ(steps.count, 1) << name;
    EXPECT_THAT(Tree(""), ElementsAre("out/", "out/first.txt", "test.zdb")) << name;
    // Asked for by name, the same entry is refused as an invalid argument rather than as damage.
    EXPECT_EQ(ExtractOneEntry(archive, dir_ + "out", name).code(), StatusCode::kInvalidArgument)
        << name;
    // Removed so the next pass creates out afresh.
    platform::RemoveTree(root_ + "/out");
  }
}

TEST_F(PackageArchiveFiles, AFailedEntryLeavesTheFileItWouldReplaceAndNoPart) {
  ASSERT_TRUE(CreateFolder(dir_ + "out"));
  Write("out/ab", "the good old file");
  std::vector<uint8_t> damaged = Build({{"ab", TextData(3 * kChunk)}}, {kChunk, false, 6});
  // The second chunk starts after the first chunk's 4-byte length at 24 and its stored bytes; the
  // flipped byte lies 10 bytes into its data.
  const size_t second_chunk = 24 + 4 + platform::LoadU32(&damaged[24]);
  damaged[second_chunk + 4 + 10] ^= 0xFF;
  CNarrowString archive = WriteBytes(damaged);

  platform::Status status = ExtractAllEntries(archive, dir_ + "out\\");
  EXPECT_EQ(status.code(), StatusCode::kCorrupt);
  // The offset is the damaged chunk's, and out keeps only the old ab with its old text.
  EXPECT_EQ(status.offset(), static_cast<int64_t>(second_chunk));
  EXPECT_NE(status.file().find("test.zdb"), std::string::npos);
  EXPECT_EQ(Read("out/ab"), "the good old file");
  EXPECT_THAT(Tree("out"), ElementsAre("ab"));

  // A full disk: the same, told as such.
  archive = WriteArchive({{"ab", TextData(3 * kChunk)}});
  platform::FaultyFileSystem faulty(platform::HostFileSystem());
  platform::ScopedFileSystem use(faulty);
  // Writes fail past kChunk + 10 bytes, during the second chunk, and the status names the
  // destination file.
  faulty.SetWriteLimit(kChunk + 10);
  status = ExtractAllEntries(archive, dir_ + "out\\");
  EXPECT_EQ(status.code(), StatusCode::kNoSpace) << status.ToString();
  EXPECT_NE(status.ToString().find("out\\ab"), std::string::npos) << status.ToString();
  EXPECT_EQ(Read("out/ab"), "the good old file");
  EXPECT_THAT(Tree("out"), ElementsAre("ab"));

  // -1 lifts the limit, and the same extraction then succeeds over the old file.
  faulty.SetWriteLimit(-1);
  status = ExtractAllEntries(archive, dir_ + "out\\");
  EXPECT_TRUE(status.ok()) << status.ToString();
  EXPECT_EQ(Read("out/ab").size(), 3 * kChunk);
}

TEST_F(PackageArchiveFiles, ACardPulledWhileReadingIsNotDamage) {
  CNarrowString archive = WriteArchive({{"ab", TextData(3 * kChunk)}});
  CRef<CPackageArchive> a(new CPackageArchive);
  platform::FaultyFileSystem faulty(platform::HostFileSystem());
  platform::ScopedFileSystem use(faulty);
  ASSERT_TRUE(a->Open(archive).ok());
  // Paths fail only after the archive is open, so reading its chunks fails as the medium, an I/O
  // error naming the archive, and no file is left in the folder.
  faulty.FailPathsContaining(u"test.zdb", platform::FsStatus::kPathNotFound);
  platform::Status status = a->ExtractByIndexIntoFolder(0, dir_);
  EXPECT_EQ(status.code(), StatusCode::kIoError) << status.ToString();
  EXPECT_NE(status.file().find("test.zdb"), std::string::npos);
  EXPECT_THAT(Tree(""), ElementsAre("test.zdb"));

  a->Close();
  // Reopening while the path still fails reports that path status itself.
  EXPECT_EQ(a->Open(archive).code(), StatusCode::kPathNotFound);
}

// A planted link: extraction makes no links, so any link below the
// destination folder is not its own, and nothing is written through it.
TEST_F(PackageArchiveFiles, NothingIsWrittenThroughALinkInTheDestination) {
  ASSERT_TRUE(CreateFolder(dir_ + "out"));
  ASSERT_TRUE(CreateFolder(dir_ + "outside"));
  Write("outside/target.txt", "precious");
  // out/link points at the folder outside, and out/top.txt at a file in it.
  ASSERT_EQ(::symlink((root_ + "/outside").c_str(), (root_ + "/out/link").c_str()), 0);
  ASSERT_EQ(::symlink((root_ + "/outside/target.txt").c_str(), (root_ + "/out/top.txt").c_str()),
            0);

  CNarrowString archive = WriteArchive({{"link\\planted.txt", {'x'}}});
  platform::Status status = ExtractAllEntries(archive, dir_ + "out\\");
  // An entry under a linked folder is refused as access denied, and outside gains nothing.
  EXPECT_EQ(status.code(), StatusCode::kAccessDenied) << status.ToString();
  EXPECT_NE(status.ToString().find("symbolic link"), std::string::npos) << status.ToString();
  EXPECT_THAT(Tree("outside"), ElementsAre("target.txt"));

  // A link at the file's own name is replaced, not written through.
  archive = WriteArchive({{"top.txt", {'t'}}});
  status = ExtractAllEntries(archive, dir_ + "out\\");
  EXPECT_TRUE(status.ok()) << status.ToString();
  EXPECT_FALSE(platform::IsSymbolicLink(root_ + "/out/top.txt"));
  EXPECT_EQ(Read("out/top.txt"), "t");
  EXPECT_EQ(Read("outside/target.txt"), "precious");
}

TEST_F(PackageArchiveFiles, MissingOrEmptyArchivesFailToOpenWithoutRaising) {
  CRef<CPackageArchive> archive(new CPackageArchive);
  EXPECT_EQ(archive->Open(dir_ + "missing.zdb").code(), StatusCode::kNotFound);
  // An archive written with no entries is refused as damage.
  CNarrowString empty = WriteArchive({});
  EXPECT_EQ(archive->Open(empty).code(), StatusCode::kCorrupt);
  // Starting at 5 shows that a failed count still resets it to 0.
  int count = 5;
  EXPECT_FALSE(CountArchiveEntries(empty, &count).ok());
  EXPECT_EQ(count, 0);
  Steps steps;
  EXPECT_EQ(ExtractAllEntries(dir_ + "missing.zdb", dir_, &steps).code(), StatusCode::kNotFound);
  EXPECT_EQ(steps.count, 0);
}

// Every file operation failing in turn: extraction reports it, and no file
// under its final name holds a part of its entry.
TEST_F(PackageArchiveFiles, EveryFailingOperationIsReportedAndLeavesNoPartialFile) {
  const std::vector<Item> items = {{"a\\b\\big.bin", Noise(2 * kChunk + 5, 3)},
                                   {"text.txt", TextData(3 * kChunk)}};
  CNarrowString archive = WriteArchive(items);
  const platform::FsStatus kinds[] = {platform::FsStatus::kIoError, platform::FsStatus::kDiskFull,
                                      platform::FsStatus::kPathNotFound};
  int64_t total = 0;
  {
    // A clean run first counts the file operations extraction makes.
    platform::FaultyFileSystem counting(platform::HostFileSystem());
    platform::ScopedFileSystem use(counting);
    ASSERT_TRUE(ExtractAllEntries(archive, dir_ + "out\\").ok());
    total = counting.operations();
  }
  // Then each operation n is failed in turn from a fresh out folder, the three kinds taken in
  // rotation.
  for (int64_t n = 0; n < total; ++n) {
    platform::RemoveTree(root_ + "/out");
    platform::FaultyFileSystem faulty(platform::HostFileSystem());
    platform::ScopedFileSystem use(faulty);
    faulty.FailAfter(n, kinds[n % 3]);
    platform::Status status = ExtractAllEntries(archive, dir_ + "out\\");
    EXPECT_FALSE(status.ok()) << "operation " << n << " failed unreported";
    EXPECT_FALSE(status.message().empty());
    // Any file found under its final name must hold its whole entry, while a missing one passes;
    // backslashes become slashes for the host read.
    for (const Item& item : items) {
      std::string name = item.name;
      for (char& c : name) c = c == '\\' ? '/' : c;
      const std::string got = Read("out/" + name);
      if (got != "<missing>") {
        EXPECT_EQ(got, std::string(item.data.begin(), item.data.end())) << n;
      }
    }
  }
}

}  // namespace
}  // namespace fw
