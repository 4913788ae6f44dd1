/*
 * Checks that a packed POI file made from a block-layout source reads the same as that source,
 * that packed stores of one block size share a page cache, and that damage becomes a storage error
 * rather than ending the process. MakePacked builds source.ppi once per temporary folder, copies
 * every stream out of it by number and packs those streams with formats::WritePackedPoiFile. Each
 * test then opens the packed result through OpenPoiDatabase or CPackedStore::Open. Names turns
 * every POI in layer 0 into comparable text.
 */
#include "poi/container/packed_store.h"

#include <gtest/gtest.h>

#include "formats/packed_poi_writer.h"
#include "poi/container/block_store.h"
#include "poi/container/storage_error.h"
#include "poi/container/test_support.h"
#include "poi/database/poi_file.h"
#include "poi/database/sample_types.h"

namespace poi {
namespace {

class PackedStoreTest : public testing::TempFolderTest {
 protected:
  // A block-layout file with 300 POIs, packed into `name`.
  void MakePacked(const std::string& name, uint32_t block_size, formats::BlockCodec codec) {
    // The source is built only when it is absent, so later calls in one test reuse the same 300
    // POIs and only repack them.
    if (!platform::PathExists(Path("source.ppi"))) {
      ASSERT_TRUE(testing::Ok(CreatePoiFile(Path("source.ppi"))));
      auto db = testing::ValueOf(OpenPoiDatabase(Path("source.ppi"), false));
      const uint32_t t = AddSampleType(*db, "T");
      for (int i = 0; i < 300; ++i) {
        // The coordinates stay inside 5000 by 3000; for example i = 1 gives (7919 % 5000, 104729 %
        // 3000) = (2919, 2729).
        ASSERT_TRUE(db->AddPoi(t, i * 7919 % 5000, i * 104729 % 3000,
                               SampleValues("poi " + std::to_string(i))));
      }
      db->Close();
    }
    auto streams = testing::ValueOf(OpenContainer(Path("source.ppi"), true));
    // The list is indexed by stream number and sized LastStream() + 1, so a stream number that
    // does not exist keeps an empty vector in its slot.
    std::vector<std::vector<uint8_t>> content(static_cast<size_t>(streams->LastStream() + 1));
    for (uint32_t s = 0; s < content.size(); ++s) {
      if (!streams->StreamExists(s)) continue;
      content[s].resize(streams->StreamLength(s));
      streams->Read(s, 0, static_cast<uint32_t>(content[s].size()), content[s].data());
    }
    streams->Close();
    const std::vector<uint8_t> file = formats::WritePackedPoiFile(content, {block_size, codec, 0});
    Put(Path(name), std::string(file.begin(), file.end()));
  }
  static std::vector<std::string> Names(CPoiDatabase& db) {
    std::vector<std::string> names;
    // Only POI_NAME is requested, so values[0] is the name; returning true keeps the walk going
    // over all of kWorldBox.
    db.EnumeratePois(0, kWorldBox, {"POI_NAME"}, [&](const PoiVisit& v) {
      names.push_back(std::to_string(v.x) + "," + std::to_string(v.y) + " " +
                      v.values[0]->RawText());
      return true;
    });
    return names;
  }
};

TEST_F(PackedStoreTest, APackedFileReadsLikeItsSourceWithEveryCodec) {
  for (auto codec :
       {formats::BlockCodec::kZlib, formats::BlockCodec::kBitLz, formats::BlockCodec::kMixed}) {
    // Each codec overwrites the same p.ppi, which is closed at the end of the previous pass.
    MakePacked("p.ppi", 128, codec);
    auto source = testing::ValueOf(OpenPoiDatabase(Path("source.ppi"), true));
    auto packed = testing::ValueOf(OpenPoiDatabase(Path("p.ppi"), true));
    EXPECT_TRUE(packed->store().streams().IsPacked());
    EXPECT_EQ(packed->TypeInternalName(0), "T");
    // A partial box is compared as well as the whole world, so the spatial lookup is checked and
    // not only the full walk.
    EXPECT_EQ(packed->CountPois(0, {0, 0, 2500, 1500}), source->CountPois(0, {0, 0, 2500, 1500}));
    EXPECT_EQ(Names(*packed), Names(*source));
    EXPECT_EQ(packed->Layer(0).poi_count, 300u);
    packed->Close();
    source->Close();
    // A packed file must refuse to open for writing, and the status text must say it is read-only.
    const platform::Result<std::unique_ptr<CPoiDatabase>> writing =
        OpenPoiDatabase(Path("p.ppi"), false);
    ASSERT_FALSE(writing.ok());
    EXPECT_NE(writing.status().ToString().find("read-only"), std::string::npos)
        << writing.status().ToString();
  }
}

TEST_F(PackedStoreTest, PackedFilesOfOneBlockSizeShareOnePageCache) {
  MakePacked("a.ppi", 128, formats::BlockCodec::kZlib);
  MakePacked("b.ppi", 128, formats::BlockCodec::kZlib);
  MakePacked("c.ppi", 256, formats::BlockCodec::kZlib);
  auto writer = testing::ValueOf(
      OpenPoiDatabase(Path("source.ppi"), false));  // a block-layout file open beside them
  ASSERT_TRUE(writer);
  auto a = testing::ValueOf(CPackedStore::Open(Path("a.ppi")));
  auto b = testing::ValueOf(CPackedStore::Open(Path("b.ppi")));
  auto c = testing::ValueOf(CPackedStore::Open(Path("c.ppi")));
  ASSERT_TRUE(a && b && c);
  // a and b both use 128-byte blocks and get the same cache; c uses 256-byte blocks and gets its
  // own.
  EXPECT_EQ(a->page_cache(), b->page_cache());
  EXPECT_EQ(CPackedStore::SharedPageCache(), a->page_cache());
  EXPECT_NE(c->page_cache(), a->page_cache());
  // The cache holds 2097152 bytes of pages, so with 128-byte blocks it has 16384 pages.
  EXPECT_EQ(a->page_cache()->PageCount(), 2097152u / 128);
  // Both read through the same cache without seeing each other's pages.
  std::vector<uint8_t> x(36), y(36);
  a->Read(0, 0, 36, x.data());
  b->Read(0, 0, 36, y.data());
  EXPECT_EQ(x, y);
  a->Close();
  b->Close();
  // Once both 128-byte stores are closed the shared cache is gone, even though c is still open.
  EXPECT_EQ(CPackedStore::SharedPageCache(), nullptr);
  c->Close();
  writer->Close();
}

TEST_F(PackedStoreTest, DamageIsAStorageErrorNotTheEndOfTheProcess) {
  MakePacked("p.ppi", 128, formats::BlockCodec::kZlib);
  std::string good = Bytes(Path("p.ppi"));
  // Corrupt the middle of the stored blocks: a compressed block fails.
  std::string bad = good;
  // 64 bytes from the middle of the file are flipped with XOR 0x5A, which lands inside the stored
  // blocks.
  for (size_t i = bad.size() / 2; i < bad.size() / 2 + 64; ++i)
    bad[i] = static_cast<char>(bad[i] ^ 0x5A);
  Put(Path("p.ppi"), bad);
  auto db = testing::ValueOf(OpenPoiDatabase(Path("p.ppi"), true));
  // The hook is a plain function pointer, so the captureless lambda can only reach a static
  // variable.
  static uint32_t hooked;
  hooked = 0;
  // The old hook is kept so that it can be put back at the end, whatever the walk does.
  const StorageErrorHook previous = SetStorageErrorHook([](uint32_t code) { hooked = code; });
  std::string first;
  try {
    Names(*db);
    ADD_FAILURE() << "the damaged block was not noticed";
  } catch (const CStorageError& e) {
    // The code carried by the exception and the code passed to the hook must be the same.
    EXPECT_EQ(e.code(), 0xE0000006u);
    EXPECT_EQ(hooked, 0xE0000006u);
    first = e.what();
  }
  SetStorageErrorHook(previous);
  // The walk reports the damage itself, with the file and where it lies.
  EXPECT_NE(first.find("p.ppi"), std::string::npos) << first;
  EXPECT_NE(first.find("offset"), std::string::npos) << first;
  // The file is not used further once a read failed; every later read
  // reports the same first damage.
  try {
    // The read fails before doing any new work and repeats the first message word for word.
    db->CountPois(0, kWorldBox);
    ADD_FAILURE() << "a read after the damage went on";
  } catch (const CStorageError& e) {
    EXPECT_EQ(e.what(), first);
  }
  db->Close();
  // A container cut short refuses the open.
  Put(Path("p.ppi"), good.substr(0, 16 + 32));
  EXPECT_FALSE(OpenPoiDatabase(Path("p.ppi"), true).ok());
  EXPECT_EQ(CheckContainer(Path("p.ppi"), nullptr), ContainerCheck::kOk);
}

}  // namespace
}  // namespace poi
