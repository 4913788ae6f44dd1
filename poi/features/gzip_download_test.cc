/*
 * Tests UnpackDownload against gzip files built in memory: Gzip assembles one member with the
 * header fields asked for around raw deflate data, and Content makes varied text of an exact size.
 * The cases cover naming the output from the stored file name, keeping that name inside the target
 * folder, replacing a planted symbolic link, the codes for damaged, truncated and non-gzip input,
 * and how much output survives damage. Each case writes its input under a fixed name in the test
 * folder and compares the output file's bytes.
 */
#include "poi/features/gzip_download.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "poi/container/test_support.h"

namespace poi {
namespace {

// A gzip member (RFC 1952) with the header fields asked for.
std::string Gzip(const std::string& data, const std::string* name,
                 const std::string* extra = nullptr) {
  // Ten header bytes: magic, method 8 (deflate), flags 0, four zero time bytes, a zero extra-flags
  // byte and an OS byte; flags are ORed into byte 3 below.
  std::string out = {'\x1F', '\x8B', 8, 0, 0, 0, 0, 0, 0, 3};
  if (extra) {
    out[3] |= 4;
    out += static_cast<char>(extra->size() & 0xFF);
    out += static_cast<char>(extra->size() >> 8);
    out += *extra;
  }
  if (name) {
    out[3] |= 8;
    out += *name;
    // The stored name ends at a zero byte, which DownloadNameFromHeader cuts at.
    out += '\0';
  }
  z_stream z{};
  // Negative window bits make zlib write raw deflate data with no wrapper, since the gzip header
  // and trailer are built by hand here.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string body(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(body.data());
  z.avail_out = static_cast<uInt>(body.size());
  deflate(&z, Z_FINISH);
  body.resize(z.total_out);
  deflateEnd(&z);
  out += body;
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  // Trailer: the CRC-32, then the data length, each four bytes with the low byte first.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(crc >> (8 * i));
  for (int i = 0; i < 4; ++i) out += static_cast<char>(data.size() >> (8 * i));
  return out;
}

std::string Content(size_t size) {
  std::string s;
  // Lines are appended until the size is reached, then the last one is cut, so the result is
  // exactly `size` bytes.
  for (size_t i = 0; s.size() < size; ++i) s += "line " + std::to_string(i * 7919 % 100003) + "\n";
  s.resize(size);
  return s;
}

class GzipDownloadTest : public testing::TempFolderTest {
 protected:
  int Unpack(const std::string& file, fw::CWideString* output) {
    // The folder gets a trailing slash because UnpackDownload joins folder and file name by plain
    // concatenation.
    return UnpackDownload(fw::Utf8ToWide(dir_ + "/"), fw::Utf8ToWide(file), output);
  }
};

TEST_F(GzipDownloadTest, UnpacksUnderTheNameTheHeaderStores) {
  const std::string data = Content(100000);  // more than one round of reading
  const std::string data_bin = "data.bin";
  const std::string four = "abcd";
  const struct {
    const char* what;
    std::string gz;
    const char* output;
  } cases[] = {
      {"FNAME", Gzip(data, &data_bin), "data.bin"},
      {"no FNAME", Gzip(data, nullptr), "FileDownload"},
      {"FEXTRA and FNAME", Gzip(data, &data_bin, &four), "data.bin"},
  };
  for (const auto& c : cases) {
    Put(Path("d.gz"), c.gz);
    fw::CWideString output;
    EXPECT_EQ(Unpack("d.gz", &output), 1) << c.what;
    EXPECT_EQ(fw::WideToUtf8(output), c.output) << c.what;
    EXPECT_EQ(Bytes(Path(c.output)), data) << c.what;
    (void)platform::RemoveFile(Path(c.output));
  }
  // With FEXTRA (XLEN 4) the name starts at offset 16.
  EXPECT_EQ(cases[2].gz.substr(16, 9), std::string("data.bin\0", 9));
}

TEST_F(GzipDownloadTest, NamesFromTheHeaderStayInsideTheFolder) {
  // Only the part after the last forward or back slash is kept; empty, "." and ".." fall back to
  // the default FileDownload, and the stored byte 0xE9 is expected back as é.
  const struct {
    std::string stored;
    const char* output;
  } cases[] = {
      {"../../outside.txt", "outside.txt"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\win.ini", "win.ini"},
      {"sub/..", "FileDownload"},
      {".", "FileDownload"},
      {"folder/", "FileDownload"},
      {"caf\xE9.txt", "café.txt"},
  };
  for (const auto& c : cases) {
    Put(Path("d.gz"), Gzip("payload", &c.stored));
    fw::CWideString output;
    EXPECT_EQ(Unpack("d.gz", &output), 1) << c.stored;
    EXPECT_EQ(fw::WideToUtf8(output), c.output) << c.stored;
    EXPECT_EQ(Bytes(Path(c.output)), "payload") << c.stored;
    (void)platform::RemoveFile(Path(c.output));
  }
  // A stored name that repeats the input's own would cut it short.
  const std::string self = "d.gz";
  Put(Path("d.gz"), Gzip("payload", &self));
  fw::CWideString output;
  // A stored name equal to the input's own gives -1 before any output is created, so the input
  // keeps its bytes.
  EXPECT_EQ(Unpack("d.gz", &output), -1);
  EXPECT_EQ(Bytes(Path("d.gz")), Gzip("payload", &self));
}

TEST_F(GzipDownloadTest, ALinkPlantedAtTheOutputNameIsReplacedNotWrittenThrough) {
  ASSERT_TRUE(platform::MakeDirectory(Path("elsewhere")).ok());
  Put(Path("elsewhere/precious.txt"), "precious");
  // data.bin starts as a link to a file elsewhere; unpacking must remove the link and write a new
  // file, leaving the target's content alone.
  ASSERT_EQ(::symlink(Path("elsewhere/precious.txt").c_str(), Path("data.bin").c_str()), 0);
  const std::string name = "data.bin";
  Put(Path("d.gz"), Gzip("payload", &name));
  fw::CWideString output;
  EXPECT_EQ(Unpack("d.gz", &output), 1);
  EXPECT_FALSE(platform::IsSymbolicLink(Path("data.bin")));
  EXPECT_EQ(Bytes(Path("data.bin")), "payload");
  EXPECT_EQ(Bytes(Path("elsewhere/precious.txt")), "precious");
}

TEST_F(GzipDownloadTest, DamageAndOtherInputsGiveTheirCodes) {
  const std::string name = "out.bin";
  const std::string data = Content(20000);
  const std::string good = Gzip(data, &name);
  std::string damaged_data = good;
  // Offset 30 lies in the deflate data: the header is 10 bytes, followed by the 8 bytes of
  // "out.bin" and its zero.
  damaged_data[30] ^= 0x10;
  std::string damaged_crc = good;
  // size minus 6 is a byte of the CRC-32, which sits just before the four length bytes.
  damaged_crc[good.size() - 6] ^= 0x01;
  // -3 and -5 are zlib's Z_DATA_ERROR and Z_BUF_ERROR. Non-gzip input without a given name fails
  // because no name can be read from its header; with a name given, it is copied as it is and
  // gives 0.
  const struct {
    const char* what;
    std::string input;
    const char16_t* given;
    int code;
  } cases[] = {
      {"damaged data", damaged_data, u"", -3},
      {"damaged CRC-32", damaged_crc, u"", -3},
      {"not gzip, no name", "plain text", u"", -3},
      {"not gzip, a name", "plain text", u"copy.txt", 0},
      {"empty, a name", "", u"copy.txt", 0},
      {"cut short", good.substr(0, good.size() / 2), u"", -5},
  };
  for (const auto& c : cases) {
    Put(Path("in.gz"), c.input);
    fw::CWideString output = c.given;
    EXPECT_EQ(Unpack("in.gz", &output), c.code) << c.what;
  }
  // The empty input was the last case to write copy.txt, so the copy is empty.
  EXPECT_EQ(Bytes(Path("copy.txt")), "");
  fw::CWideString output;
  EXPECT_EQ(Unpack("missing.gz", &output), -2);
  // A missing input fails before any name is chosen, so output stays empty.
  EXPECT_TRUE(output.IsEmpty());
}

// The bytes decompressed before damage are kept, however far into a round of
// reading the damage lies: a damaged CRC-32 keeps them all.
TEST_F(GzipDownloadTest, ADamagedDownloadKeepsEveryByteDecompressedBeforeTheError) {
  const std::string name = "out.bin";
  const std::string data = Content(200000);
  const std::string good = Gzip(data, &name);
  std::string damaged_crc = good;
  damaged_crc[good.size() - 6] ^= 0x01;
  std::string damaged_data = good;
  damaged_data[good.size() * 3 / 4] ^= 0x55;
  // How much of the damaged data zlib decompresses before it gives up.
  z_stream z{};
  inflateInit2(&z, 16 + MAX_WBITS);
  std::string reference(4 * data.size(), '\0');
  z.next_in = reinterpret_cast<Bytef*>(damaged_data.data());
  z.avail_in = static_cast<uInt>(damaged_data.size());
  z.next_out = reinterpret_cast<Bytef*>(reference.data());
  z.avail_out = static_cast<uInt>(reference.size());
  ASSERT_EQ(inflate(&z, Z_FINISH), Z_DATA_ERROR);
  reference.resize(z.total_out);
  inflateEnd(&z);
  // The damage must lie beyond two 32768-byte rounds, so output kept from earlier rounds is
  // covered as well as the failing round's.
  ASSERT_GT(reference.size(), 32768u * 2);

  const struct {
    const char* what;
    std::string input;
    std::string kept;
  } cases[] = {
      {"damaged CRC-32", damaged_crc, data},
      {"damaged data", damaged_data, reference},
      {"a second member damaged", good + damaged_crc, data + data},
      {"cut short", good.substr(0, good.size() / 2), ""},
  };
  for (const auto& c : cases) {
    Put(Path("in.gz"), c.input);
    fw::CWideString output;
    EXPECT_LT(Unpack("in.gz", &output), 0) << c.what;
    const std::string kept = Bytes(Path("out.bin"));
    // A truncated file stops at no fixed point of the data, so only a prefix longer than one round
    // is required.
    if (c.kept.empty()) {
      EXPECT_EQ(kept, data.substr(0, kept.size())) << c.what;
      EXPECT_GT(kept.size(), 32768u) << c.what;
    } else {
      EXPECT_EQ(kept.size(), c.kept.size()) << c.what;
      EXPECT_TRUE(kept == c.kept) << c.what;
    }
  }
  // Two whole members, and bytes after the last that start none.
  Put(Path("in.gz"), good + good + "trailing");
  fw::CWideString output;
  EXPECT_EQ(Unpack("in.gz", &output), 1);
  EXPECT_TRUE(Bytes(Path("out.bin")) == data + data);
}

}  // namespace
}  // namespace poi
