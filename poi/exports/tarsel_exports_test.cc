// The exported interface as a caller sees it, through libtarsel.so.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "poi/container/test_support.h"
#include "poi/database/poi_file.h"
#include "tarsel.h"

namespace {

// Turns UTF-8 into UTF-16 one unit per sequence: bytes below 0x80 pass as they are, lead bytes
// below 0xE0 take one continuation byte, and any higher lead byte is read as three bytes. For
// example, ü is 0xC3 0xBC, which gives (0x03 << 6) | 0x3C = 0xFC.
std::u16string U(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    if (c < 0x80) {
      out += c;
      i += 1;
    } else if (c < 0xE0) {
      out += static_cast<char16_t>((c & 0x1F) << 6 | (utf8[i + 1] & 0x3F));
      i += 2;
    } else {
      out += static_cast<char16_t>((c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 |
                                   (utf8[i + 2] & 0x3F));
      i += 3;
    }
  }
  return out;
}

// A BSTR's text, freed.
std::u16string Take(BSTR text) {
  // A null result fails the expectation but still returns a marker text, so the comparison that
  // follows fails rather than crashing. The length comes from SysStringLen, so any zero units
  // inside the text are kept.
  EXPECT_TRUE(text);
  if (!text) return u"<null>";
  std::u16string out(text, SysStringLen(text));
  SysFreeString(text);
  return out;
}

// The pixel count is computed in size_t, so 16 gives 256 copies of rgb. TarselCreateBitmap copies
// the pixels, so the vector may go once it returns.
HBITMAP Solid(int side, uint32_t rgb) {
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, rgb);
  return TarselCreateBitmap(side, side, pixels.data());
}

// Each handle a test keeps goes through Track into open_, so TearDown can close it even when an
// assertion ends the test early.
class TarselExportsTest : public poi::testing::TempFolderTest {
 protected:
  // The handles are closed before the base class's own teardown runs.
  void TearDown() override {
    for (CPOIFile* f : open_) CPOIFile_Close(f);
    TempFolderTest::TearDown();
  }
  std::u16string WidePath(const std::string& name) const { return U(Path(name)); }
  // Only non-null handles are recorded, so a failed open or create leaves nothing to close.
  CPOIFile* Track(CPOIFile* f) {
    if (f) open_.push_back(f);
    return f;
  }
  // A new file with one user type.
  CPOIFile* WithType(const std::string& name = "f.ppi") {
    // In a new file the user type becomes type 0. Its icons are red 16x16, green 23x23 and a blue
    // 16x16 folder icon; the modify test later expects that blue folder icon back.
    CPOIFile* f = Track(CPOIFile_Create(WidePath(name).c_str()));
    EXPECT_TRUE(f);
    HBITMAP a = Solid(16, 0xFF0000), b = Solid(23, 0x00FF00), c = Solid(16, 0x0000FF);
    EXPECT_EQ(CPOIFile_CreateUserType(f, u"Home", u"Paris", u"Maison", a, b, c), 0);
    // The library keeps no pointer to bitmaps passed in, so all three can be freed at once.
    for (HBITMAP h : {a, b, c}) EXPECT_EQ(DeleteObject(h), 1);
    return f;
  }
  std::vector<CPOIFile*> open_;
};

TEST_F(TarselExportsTest, NullAndStaleHandlesFailWithoutEffect) {
  CPOIFile_Close(nullptr);
  CPOIFile* f = CPOIFile_Create(WidePath("f.ppi").c_str());
  ASSERT_TRUE(f);
  CPOIFile_Close(f);
  // A second close is ignored, and the stale handle then makes GetTypeCount fail with 0.
  CPOIFile_Close(f);  // already closed: nothing happens
  EXPECT_EQ(CPOIFile_GetTypeCount(f), 0);
  EXPECT_FALSE(CPOIFile_GetFilePath(nullptr));
  EXPECT_EQ(CPOIFile_AddPOI(nullptr, 0, u"x", 1, 2, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DeleteObject(nullptr), 0);
  EXPECT_EQ(TarselGetBitmapSize(nullptr, nullptr, nullptr), 0);
  // A side of 0 is outside 1..4096, so no bitmap is made.
  EXPECT_FALSE(TarselCreateBitmap(0, 5, nullptr));
  EXPECT_FALSE(CPOIFile_Open(nullptr));
  EXPECT_FALSE(CPOIFile_Open(WidePath("missing.ppi").c_str()));
}

TEST_F(TarselExportsTest, AFileWithTheWriterFlagDoesNotOpen) {
  CPOIFile_Close(CPOIFile_Create(WidePath("f.ppi").c_str()));
  std::string bytes = Bytes(Path("f.ppi"));
  // The test name calls byte 4 the writer flag; setting it to 1 must make the open fail.
  bytes[4] = 1;
  Put(Path("f.ppi"), bytes);
  EXPECT_FALSE(CPOIFile_Open(WidePath("f.ppi").c_str()));
}

TEST_F(TarselExportsTest, TypesReadBackThroughTheInterface) {
  // Backslashes separate folders as well.
  std::u16string path = WidePath("f.ppi");
  // Only the last separator becomes a backslash. GetFilePath must then give back the path exactly
  // as given, backslash included.
  path[path.rfind(u'/')] = u'\\';
  CPOIFile* f = Track(CPOIFile_Create(path.c_str()));
  ASSERT_TRUE(f);
  EXPECT_EQ(Take(CPOIFile_GetFilePath(f)), path);
  HBITMAP icon = Solid(32, 0xFFFFFF), large = Solid(23, 0x808080);
  // The 32x32 icon is resampled to 16x16, which the size check further down confirms.
  EXPECT_EQ(CPOIFile_CreateSaveType(f, u"Zürich", u"Gare", u"Saved", icon, large, icon), 0);
  EXPECT_EQ(CPOIFile_CreateUserType(f, u"Home", u"Paris", u"Maison", nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(CPOIFile_GetTypeCount(f), 2);
  EXPECT_EQ(Take(CPOIFile_GetTypeEntityName(f, 0)), u"APPLICATION_PRESETS");
  EXPECT_EQ(Take(CPOIFile_GetTypeEntityName(f, 1)), u"USER");
  // The internal name comes out byte for byte: ü is two bytes of UTF-8.
  const std::u16string internal = Take(CPOIFile_GetTypeInternalName(f, 0));
  // ü is UTF-8 0xC3 0xBC, and each byte widens through code page 1252 to U+00C3 and U+00BC; the
  // separator !"%& joins the parts.
  EXPECT_EQ(internal, u"Z\u00C3\u00BCrich!\"%&Gare");
  BSTR part1 = nullptr, part2 = nullptr;
  ASSERT_EQ(DecodeInternalName(internal.c_str(), &part1, &part2), 1);
  EXPECT_EQ(Take(part1), u"Zürich");
  EXPECT_EQ(Take(part2), u"Gare");
  // The label is found for the lowercase code "int", while "ENG" has no label and gives an empty
  // text rather than null.
  EXPECT_EQ(Take(CPOIFile_GetTypeName(f, 1, u"int")), u"Maison");
  EXPECT_EQ(Take(CPOIFile_GetTypeName(f, 1, u"ENG")), u"");
  HBITMAP read = CPOIFile_GetTypeIcon(f, 0);
  int w = 0, h = 0;
  ASSERT_EQ(TarselGetBitmapSize(read, &w, &h), 1);
  // w * 100 + h checks both sides in one comparison: 16 x 16 gives 1616.
  EXPECT_EQ(w * 100 + h, 1616);
  std::vector<uint32_t> pixels(256);
  ASSERT_EQ(TarselGetBitmapPixels(read, pixels.data()), 1);
  // One colour is kept as one run, which drops the lowest green bit.
  EXPECT_EQ(pixels, std::vector<uint32_t>(256, 0xFFFBFF));
  DeleteObject(read);
  EXPECT_FALSE(CPOIFile_GetTypeIcon(f, 1));
  EXPECT_FALSE(CPOIFile_GetFolderIcon(f, 1));
  // With two types, 2 is out of range, and so is -1 below.
  EXPECT_FALSE(CPOIFile_GetTypeInternalName(f, 2));
  EXPECT_EQ(CPOIFile_CountPOIs(f, -1), 0);
  DeleteObject(icon);
  DeleteObject(large);
}

TEST_F(TarselExportsTest, FileDescriptionComesFromTheFirstLayerOfType0) {
  CPOIFile* empty = Track(CPOIFile_Create(WidePath("e.ppi").c_str()));
  // Each output starts at 7, so 70707 proves the failing call wrote none of them.
  uint16_t y = 7, m = 7, d = 7;
  EXPECT_FALSE(CPOIFile_GetCountry(empty));
  EXPECT_EQ(CPOIFile_GetTimeStamp(empty, &y, &m, &d), 0);
  EXPECT_EQ(y * 10000 + m * 100 + d, 70707);
  EXPECT_FALSE(CPOIFile_GetVintage(empty));
  CPOIFile* f = WithType();
  EXPECT_EQ(Take(CPOIFile_GetCountry(f)), u"INT");
  EXPECT_EQ(CPOIFile_GetTimeStamp(f, &y, &m, &d), 1);
  EXPECT_GE(y, 2024);
  EXPECT_EQ(Take(CPOIFile_GetVintage(f)), u"");
  EXPECT_EQ(Take(CPOIFile_GetCopyright(f)), u"");
}

TEST_F(TarselExportsTest, CoordinatesAreStoredTruncatedInTenMillionthsOfADegree) {
  CPOIFile* f = WithType();
  ASSERT_EQ(
      CPOIFile_AddPOI(f, 0, u"Paris", 48.8566, 2.3522, u"capital", u"Rue", u"Paris", u"20240501"),
      1);
  // -0.00000015 degrees is -1.5 units of 1e-7, truncated toward zero to -1 on both axes.
  ASSERT_EQ(
      CPOIFile_AddPOI(f, 0, u"Tiny", -0.00000015, -0.00000015, nullptr, nullptr, nullptr, nullptr),
      1);
  EXPECT_EQ(CPOIFile_AddPOI(f, 0, u"Nowhere", 95.0, 0.0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CPOIFile_AddPOI(f, 0, u"NaN", NAN, 0.0, nullptr, nullptr, nullptr, nullptr), 0);
  // The file has only type 0, so type 1 refuses the POI.
  EXPECT_EQ(CPOIFile_AddPOI(f, 1, u"No type", 1.0, 1.0, nullptr, nullptr, nullptr, nullptr), 0);
  // The database is read directly to see the stored integers, then closed at once so it holds the
  // file no longer.
  auto db = poi::testing::ValueOf(poi::OpenPoiDatabase(Path("f.ppi"), true));
  std::vector<std::pair<int32_t, int32_t>> stored;
  db->EnumeratePois(0, poi::kWorldBox, {}, [&](const poi::PoiVisit& v) {
    stored.emplace_back(v.x, v.y);
    return true;
  });
  db->Close();
  // Pairs are (x, y), longitude first: 2.3522 becomes 23522000 and 48.8566 becomes 488566000.
  EXPECT_EQ(stored, (std::vector<std::pair<int32_t, int32_t>>{{23522000, 488566000}, {-1, -1}}));
  double lat = 0, lon = 0;
  BSTR comment, street, city, date;
  ASSERT_EQ(CPOIFile_GetPOIData(f, 0, u"Paris", &lat, &lon, &comment, &street, &city, &date), 1);
  // Truncation loses less than one unit, so reading back is within 1e-7 degree.
  EXPECT_NEAR(lat, 48.8566, 1e-7);
  EXPECT_NEAR(lon, 2.3522, 1e-7);
  EXPECT_EQ(Take(comment) + u"|" + Take(street) + u"|" + Take(city) + u"|" + Take(date),
            u"capital|Rue|Paris|20240501");
}

TEST_F(TarselExportsTest, LookingForWhatIsNotThereGivesEmptyResults) {
  CPOIFile* f = WithType();
  // 0x1 is a marker that is never dereferenced; it shows the output is left untouched when there
  // are no POIs.
  TarselNameAndComment* names = reinterpret_cast<TarselNameAndComment*>(0x1);
  EXPECT_EQ(CPOIFile_GetPOINamesAndComments(f, 0, &names), 0);
  EXPECT_EQ(names, reinterpret_cast<TarselNameAndComment*>(0x1));
  double lat = 5, lon = 5;
  BSTR texts[4] = {};
  EXPECT_EQ(
      CPOIFile_GetPOIData(f, 0, u"missing", &lat, &lon, &texts[0], &texts[1], &texts[2], &texts[3]),
      0);
  EXPECT_EQ(lat, 0);
  EXPECT_EQ(lon, 0);
  // Even on a miss the four texts are new empty BSTRs, so each must be freed.
  for (BSTR t : texts) EXPECT_EQ(Take(t), u"");
  EXPECT_EQ(CPOIFile_RemovePOI(f, 0, u"missing"), 0);
  // The same marker shows that DecodeInternalName writes neither part when there is no separator.
  BSTR a = reinterpret_cast<BSTR>(0x1), b = reinterpret_cast<BSTR>(0x1);
  EXPECT_EQ(DecodeInternalName(u"no separator", &a, &b), 0);
  EXPECT_EQ(a, reinterpret_cast<BSTR>(0x1));
  EXPECT_EQ(b, reinterpret_cast<BSTR>(0x1));
}

TEST_F(TarselExportsTest, NamesAndCommentsComeInWalkOrderAndRemovalTakesTheFirstMatch) {
  CPOIFile* f = WithType();
  CPOIFile_AddPOI(f, 0, u"a", 1, 1, u"first", nullptr, nullptr, nullptr);
  CPOIFile_AddPOI(f, 0, u"b", 2, 2, nullptr, nullptr, nullptr, nullptr);
  CPOIFile_AddPOI(f, 0, u"a", 3, 3, u"second", nullptr, nullptr, nullptr);
  // Of the two POIs named "a", the one added first is removed, leaving "b" and the second "a" in
  // walk order.
  EXPECT_EQ(CPOIFile_RemovePOI(f, 0, u"a"), 1);
  TarselNameAndComment* names = nullptr;
  ASSERT_EQ(CPOIFile_GetPOINamesAndComments(f, 0, &names), 2);
  std::u16string seen;
  for (int i = 0; i < 2; ++i) {
    // "b" had no comment, so its entry holds an empty text, giving "b: ".
    seen += std::u16string(names[i].name) + u":" + names[i].comment + u" ";
    // Each text and then the array are freed separately as task memory.
    CoTaskMemFree(names[i].name);
    CoTaskMemFree(names[i].comment);
  }
  CoTaskMemFree(names);
  EXPECT_EQ(seen, u"b: a:second ");
  EXPECT_EQ(CPOIFile_CountPOIs(f, 0), 2);
}

// The callback runs after each POI, so a cancel at index 1 comes once "zero" and "one" are added;
// those two stay.
unsigned char CancelAtOne(int index, int count) { return index == 1 && count == 3; }

TEST_F(TarselExportsTest, BatchImportCancelledAtIndexOneKeepsTwoPois) {
  CPOIFile* f = WithType();
  const char16_t* names[] = {u"zero", u"one", u"two"};
  const double lat[] = {1, 2, 3}, lon[] = {4, 5, 6};
  EXPECT_EQ(CPOIFile_AddPOIsFromASC(f, 0, 3, names, lat, lon, CancelAtOne), 0);
  EXPECT_EQ(CPOIFile_CountPOIs(f, 0), 2);
  // The same three coordinates are taken again, so each new POI is moved east until its place is
  // free. 2 + 3 gives 5.
  EXPECT_EQ(CPOIFile_AddPOIsFromASC(f, 0, 3, names, lat, lon, nullptr), 1);
  EXPECT_EQ(CPOIFile_CountPOIs(f, 0), 5);
  // A negative count fails the call.
  EXPECT_EQ(CPOIFile_AddPOIsFromASC(f, 0, -1, names, lat, lon, nullptr), 0);
}

TEST_F(TarselExportsTest, ModifyTypeKeepsWhatIsNotGivenAndFailsWhileTheFileIsHeld) {
  CPOIFile* f = WithType();
  CPOIFile_AddPOI(f, 0, u"p", 1, 1, u"c", nullptr, nullptr, nullptr);
  // Only part2 is given, so part1 "Home", the label and all three icons keep their current values.
  ASSERT_EQ(CPOIFile_ModifyType(f, 0, nullptr, u"Lyon", nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Take(CPOIFile_GetTypeInternalName(f, 0)), u"Home!\"%&Lyon");
  EXPECT_EQ(Take(CPOIFile_GetTypeName(f, 0, u"INT")), u"Maison");
  HBITMAP folder = CPOIFile_GetFolderIcon(f, 0);
  std::vector<uint32_t> pixels(256);
  TarselGetBitmapPixels(folder, pixels.data());
  // Pure blue survives RGB565 exactly: five ones expand to 0xFF, and zero channels stay zero.
  EXPECT_EQ(pixels, std::vector<uint32_t>(256, 0x0000FF));
  DeleteObject(folder);
  EXPECT_EQ(CPOIFile_CountPOIs(f, 0), 1);
  // While this second handle holds the file, every write through f fails and leaves the file as it
  // was.
  CPOIFile* other = Track(CPOIFile_Open(WidePath("f.ppi").c_str()));
  ASSERT_TRUE(other);
  EXPECT_EQ(CPOIFile_ModifyType(f, 0, u"x", u"y", u"z", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(CPOIFile_AddPOI(f, 0, u"q", 2, 2, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Take(CPOIFile_GetTypeInternalName(f, 0)), u"Home!\"%&Lyon");
  EXPECT_EQ(CPOIFile_ModifyType(f, 5, u"x", u"y", u"z", nullptr, nullptr, nullptr), 0);
}

TEST_F(TarselExportsTest, TheOutputNameIsAlwaysReplaced) {
  Put(Path("plain.txt"), "not compressed");
  const std::u16string folder = WidePath("");
  BSTR name = SysAllocString(u"copy.txt");
  // plain.txt lacks the gzip magic, so it is copied under the given name and the result is 0;
  // *name is replaced by a new BSTR with the same text.
  EXPECT_EQ(UnCompressFileWithCRCControl(folder.c_str(), u"plain.txt", &name), 0);
  EXPECT_EQ(Take(name), u"copy.txt");
  EXPECT_EQ(Bytes(Path("copy.txt")), "not compressed");
  name = nullptr;
  // With no name given, a non-gzip input fails with -3, and *name still receives a new, empty
  // BSTR.
  EXPECT_EQ(UnCompressFileWithCRCControl(folder.c_str(), u"plain.txt", &name), -3);
  EXPECT_EQ(Take(name), u"");
  // A null output_name pointer is allowed; the missing input gives -2.
  EXPECT_EQ(UnCompressFileWithCRCControl(folder.c_str(), u"missing.gz", nullptr), -2);
}

TEST_F(TarselExportsTest, StringsAndArraysOfTheInterface) {
  BSTR s = SysAllocStringLen(u"abcdef", 3);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[3], 0);
  // The 32 bits before the first unit hold the byte length: 3 units x 2 bytes = 6.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(s)[-1], 6u);
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_FALSE(SysAllocString(nullptr));
  BSTR* array = TarselAllocBSTRArray(3);
  ASSERT_TRUE(array);
  // The array starts zero-filled; entry 1 stays null and is skipped when FreeBSTRArray frees every
  // entry.
  EXPECT_FALSE(array[2]);
  array[0] = SysAllocString(u"x");
  array[2] = SysAllocString(u"y");
  EXPECT_EQ(FreeBSTRArray(array), 1);
  EXPECT_EQ(FreeBSTRArray(nullptr), 0);
}

// Every failing call says why, for its own thread, until the thread's next
// call; a call that succeeds leaves the text empty.
TEST_F(TarselExportsTest, EachFailureSaysWhyUntilTheThreadsNextCall) {
  CPOIFile* f = WithType();
  ASSERT_EQ(CPOIFile_AddPOI(f, 0, u"Harbour", 1, 1, nullptr, nullptr, nullptr, nullptr), 1);
  // Opening then closing makes a stale handle for the case that needs one.
  CPOIFile* closed = CPOIFile_Open(WidePath("f.ppi").c_str());
  CPOIFile_Close(closed);
  Put(Path("plain.txt"), "not compressed");
  const std::u16string folder = WidePath("");
  uint32_t pixel = 0;
  double lat, lon;
  const struct {
    const char* what;
    std::function<bool()> fails;
    std::string says;
  } cases[] = {
      {"a missing file", [&] { return !CPOIFile_Open(WidePath("missing.ppi").c_str()); },
       Path("missing.ppi")},
      {"no path", [&] { return !CPOIFile_Create(nullptr); }, "no path"},
      {"a new file in a missing folder",
       [&] { return !CPOIFile_Create(WidePath("no/f.ppi").c_str()); },
       Path("no/f.ppi") + ": cannot open it: path not found"},
      {"a closed handle", [&] { return CPOIFile_GetTypeCount(closed) == 0; },
       "not an open file handle"},
      {"a null handle", [&] { return !CPOIFile_GetFilePath(nullptr); }, "no file handle"},
      {"a type out of range", [&] { return CPOIFile_CountPOIs(f, 7) == 0; },
       "no type 7 (the file has 1 type)"},
      {"a POI outside the world",
       [&] { return !CPOIFile_AddPOI(f, 0, u"x", 95.0, 0.0, nullptr, nullptr, nullptr, nullptr); },
       "cannot take a POI at latitude 95"},
      {"a coordinate that is no number",
       [&] { return !CPOIFile_AddPOI(f, 0, u"x", NAN, 0.0, nullptr, nullptr, nullptr, nullptr); },
       "is not a place on the earth"},
      {"removing a POI that is not there", [&] { return !CPOIFile_RemovePOI(f, 0, u"nobody"); },
       "no POI named \"nobody\" in type 0"},
      {"reading a POI that is not there",
       [&] {
         // Null output pointers are not written, but the miss still fails and sets the error.
         return !CPOIFile_GetPOIData(f, 0, u"nobody", &lat, &lon, nullptr, nullptr, nullptr,
                                     nullptr);
       },
       "no POI named \"nobody\""},
      {"an internal name without separator",
       [&] { return !DecodeInternalName(u"plain", nullptr, nullptr); }, "holds no separator"},
      {"a bitmap of no size", [&] { return !TarselCreateBitmap(0, 16, &pixel); }, "0 x 16 pixels"},
      {"a deleted bitmap", [&] { return !DeleteObject(nullptr); }, "no bitmap"},
      {"a batch with a negative count",
       [&] { return !CPOIFile_AddPOIsFromASC(f, 0, -1, nullptr, nullptr, nullptr, nullptr); },
       "negative count"},
      {"a missing download",
       [&] { return UnCompressFileWithCRCControl(folder.c_str(), u"missing.gz", nullptr) == -2; },
       Path("missing.gz") + ": the file is missing"},
      {"a download that is not gzip",
       [&] { return UnCompressFileWithCRCControl(folder.c_str(), u"plain.txt", nullptr) == -3; },
       "not a gzip file"},
      {"a missing tour",
       [&] {
         return !GetGuidedTourTranslatedNameAndCountry(WidePath("t.zdb").c_str(), u"ENG", nullptr,
                                                       nullptr);
       },
       Path("t.zdb")},
      {"converting saves into a missing file",
       [&] { return !ConvertSaves(WidePath("f.ppi").c_str(), WidePath("none.ppi").c_str()); },
       Path("none.ppi")},
      {"moving a file of no user type",
       [&] { return !ConvertUserPOIs(WidePath("none.ppi").c_str(), folder.c_str(), nullptr); },
       Path("none.ppi")},
  };
  // Each iteration first makes a call that succeeds, the type count of f, which empties this
  // thread's error. The failing case then has to fill it with a text containing c.says.
  for (const auto& c : cases) {
    ASSERT_EQ(CPOIFile_GetTypeCount(f), 1);
    EXPECT_STREQ(TarselLastError(), "") << c.what;
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_NE(std::string(TarselLastError()).find(c.says), std::string::npos)
        << c.what << ": " << TarselLastError();
  }

  // A writer held off by a reader hears why, with the file named.
  CPOIFile* reader = Track(CPOIFile_Open(WidePath("f.ppi").c_str()));
  ASSERT_TRUE(reader);
  // The reader opened above holds the file, so the rebuild fails and the error names the file.
  EXPECT_EQ(CPOIFile_ModifyType(f, 0, u"x", u"y", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NE(std::string(TarselLastError()).find(Path("f.ppi")), std::string::npos)
      << TarselLastError();

  // Another thread's failure is its own.
  std::string there;
  // The thread's failed open sets only that thread's error; the text is copied before the thread's
  // next call could replace it.
  std::thread([&] {
    CPOIFile_Open(WidePath("elsewhere.ppi").c_str());
    there = TarselLastError();
  }).join();
  EXPECT_NE(there.find("elsewhere.ppi"), std::string::npos) << there;
  // This thread's text still comes from ModifyType, unaffected by the other thread's failure.
  EXPECT_NE(std::string(TarselLastError()).find(Path("f.ppi")), std::string::npos)
      << TarselLastError();
}

TEST(TarselVersionTest, TheLibraryAndTheHeaderCarryTheProjectVersion) {
  // The header's version must equal KLB_PROJECT_VERSION and the library's string. Its three
  // numbers, joined with dots, must rebuild that same string.
  EXPECT_STREQ(TARSEL_VERSION, KLB_PROJECT_VERSION);
  EXPECT_STREQ(TarselVersion(), TARSEL_VERSION);
  EXPECT_EQ(std::to_string(TARSEL_VERSION_MAJOR) + "." + std::to_string(TARSEL_VERSION_MINOR) +
                "." + std::to_string(TARSEL_VERSION_PATCH),
            TARSEL_VERSION);
}

}  // namespace
