#include "storage/package_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_order.h"
#include "platform/file_system.h"
#include "platform/host_file.h"
#include "storage/file_operations.h"
#include "storage/error_capture.h"
#include "formats/package_archive_writer.h"
#include "storage/data_error.h"
#include "storage/memory_stream.h"

namespace fw {
namespace {

struct Item {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(size);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> TextData(size_t size) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>("navigation map data "[i % 20]);
  return v;
}

std::vector<uint8_t> Build(const std::vector<Item>& items, formats::PackageArchiveOptions options = {}) {
  std::FILE* f = std::tmpfile();
  formats::PackageArchiveWriter writer(f, options);
  for (const Item& item : items) EXPECT_TRUE(writer.AddEntry(item.name, item.data.data(), item.data.size(), nullptr));
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  if (!bytes.empty()) {
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
  return bytes;
}

CRef<CPackageArchive> OpenBytes(const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
  CRef<CPackageArchive> archive(new CPackageArchive);
  if (!archive->OpenStream(CRef<CStream>(new CMemoryStream(bytes.data(), bytes.size())), "test.zdb", why)) return nullptr;
  return archive;
}

std::vector<uint8_t> Extract(CPackageArchive* archive, CArchiveEntry* entry) {
  CRef<CMemoryStream> out(new CMemoryStream);
  EXPECT_TRUE(archive->ExtractEntryTo(entry, out.get()));
  return out->Bytes();
}

const uint32_t kChunk = 4096;

std::vector<Item> Items() {
  return {
      {"empty.txt", {}},
      {"maps\\europe\\boundary.bin", TextData(2 * kChunk)},  // ends exactly on a chunk boundary
      {"noise.bin", Noise(3 * kChunk + 17, 1)},             // incompressible: raw chunks
      {"Readme.txt", TextData(100)},
      {"README.TXT", Noise(50, 2)},
      {"one byte", {42}},
  };
}

TEST(PackageArchive, RoundTripsEntriesOfEveryShape) {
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
  EXPECT_EQ(archive->FindEntry("readme.TXT"), archive->Entry(3));
  EXPECT_EQ(archive->FindEntry("MAPS\\Europe\\BOUNDARY.bin"), archive->Entry(1));
  EXPECT_EQ(archive->FindEntry("missing"), nullptr);
  EXPECT_EQ(Extract(archive.get(), archive->Entry(4)), Noise(50, 2));
}

TEST(PackageArchive, SharedBuffersLiveWhileAnyArchiveDoes) {
  int before = CPackageArchive::LiveCount();
  {
    CRef<CPackageArchive> a(new CPackageArchive);
    CRef<CPackageArchive> b(new CPackageArchive);
    EXPECT_EQ(CPackageArchive::LiveCount(), before + 2);
  }
  EXPECT_EQ(CPackageArchive::LiveCount(), before);
}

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
  ASSERT_TRUE(OpenBytes(good));
  auto with = [&](auto change) {
    std::vector<uint8_t> v = good;
    change(v);
    return v;
  };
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
      {"chunk past its entry", with([&](auto& v) { Put32(v, 24, static_cast<uint32_t>(good.size())); })},
      {"data size larger than the chunks", with([](auto& v) { Put64(v, 12, 9000); })},
      {"chunk size zero", with([](auto& v) { Put32(v, 20, 0); })},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"trailing bytes", with([](auto& v) { v.push_back(0); })},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(OpenBytes(c.bytes, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(PackageArchive, ChunkThatDoesNotInflateRaisesDataError) {
  std::vector<uint8_t> bytes = Build({{"ab", TextData(5000)}}, {kChunk, false, 6});
  bytes[24 + 4 + 10] ^= 0xFF;  // inside the first chunk's zlib stream
  CRef<CPackageArchive> archive = OpenBytes(bytes);
  ASSERT_TRUE(archive);
  CRef<CMemoryStream> out(new CMemoryStream);
  CErrorCapture capture;
  try {
    archive->ExtractEntryTo(archive->Entry(0), out.get());
    ADD_FAILURE() << "no error raised";
  } catch (const CRaisedError& e) {
    EXPECT_EQ(e.code, kErrorData);
    EXPECT_NE(std::string(LastDataError()).find("test.zdb"), std::string::npos);
  }
}

TEST(PackageArchive, UnsafeNamesAreRecognised) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"file.txt", true},      {"a\\b\\c.txt", true},     {"a\\\\b", true},        {"..name", true},
      {"", false},             {"..", false},             {".", false},            {"a\\..\\b", false},
      {"a\\.\\b", false},      {"\\Windows\\x", false},   {"C:x", false},          {"a/../../b", false},
      {"/etc/passwd", false},  {"dir\\", false},          {"a\\..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CPackageArchive::IsSafeEntryName(c.name), c.safe) << c.name;
}

// Archives on host files, extracted into a private temporary folder.
class PackageArchiveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::MakeUniqueTempDirectory("zdb_test_", &root_));
    dir_ = CNarrowString(root_.c_str()) + "\\";
  }
  void TearDown() override { platform::RemoveTree(root_); }

  CNarrowString WriteArchive(const std::vector<Item>& items) {
    std::vector<uint8_t> bytes = Build(items, {kChunk, false, 6});
    std::string path = root_ + "/test.zdb";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return CNarrowString(path.c_str());
  }
  std::string Read(const std::string& relative) {
    std::string data;
    if (!platform::ReadWholeFile(root_ + "/" + relative, &data)) return "<missing>";
    return data;
  }

  platform::ScopedFileSystem host_{platform::HostFileSystem()};
  std::string root_;
  CNarrowString dir_;
};

struct Steps : CProgressSink {
  void Step() override { ++count; }
  int count = 0;
};

TEST_F(PackageArchiveFiles, ExtractAllRecreatesSubfoldersAndSkipsUnsafeNames) {
  CNarrowString archive = WriteArchive({
      {"a\\b\\c.txt", {'a', 'b', 'c'}},
      {"top.txt", {'t'}},
      {"..\\escaped.txt", {'x'}},
      {"\\rooted.txt", {'x'}},
      {"C:drive.txt", {'x'}},
      {"a\\\\double.txt", {'d'}},
  });
  int count = 0;
  EXPECT_TRUE(CountArchiveEntries(archive, &count));
  EXPECT_EQ(count, 6);
  Steps steps;
  ExtractAllEntries(archive, dir_ + "out\\", &steps);  // "out" is the first level an entry with folders makes
  EXPECT_EQ(steps.count, 6);
  EXPECT_EQ(Read("out/a/b/c.txt"), "abc");
  EXPECT_EQ(Read("out/top.txt"), "t");
  EXPECT_EQ(Read("escaped.txt"), "<missing>");
  EXPECT_EQ(Read("out/rooted.txt"), "<missing>");

  ASSERT_TRUE(CreateFolder(dir_ + "flat"));
  ExtractAllEntries(archive, dir_ + "flat\\");
  EXPECT_EQ(Read("flat/top.txt"), "t");
  EXPECT_EQ(Read("flat/a/double.txt"), "d");
  EXPECT_EQ(Read("escaped.txt"), "<missing>");

  EXPECT_TRUE(ExtractOneEntry(archive, dir_ + "flat", "TOP.TXT"));
  EXPECT_FALSE(ExtractOneEntry(archive, dir_ + "flat", "..\\escaped.txt"));
  EXPECT_FALSE(ExtractOneEntry(archive, dir_ + "flat", "absent.txt"));
  EXPECT_FALSE(ExtractOneEntry(archive, dir_ + "no such folder", "top.txt")) << "the file cannot be created";
}

TEST_F(PackageArchiveFiles, MissingOrEmptyArchivesFailToOpenWithoutRaising) {
  CRef<CPackageArchive> archive(new CPackageArchive);
  EXPECT_FALSE(archive->Open(dir_ + "missing.zdb"));
  CNarrowString empty = WriteArchive({});
  EXPECT_FALSE(archive->Open(empty));
  int count = 5;
  EXPECT_FALSE(CountArchiveEntries(empty, &count));
  EXPECT_EQ(count, 0);
  Steps steps;
  ExtractAllEntries(dir_ + "missing.zdb", dir_, &steps);
  EXPECT_EQ(steps.count, 0);
}

}  // namespace
}  // namespace fw
