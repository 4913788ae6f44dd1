/*
 * Runs the tarsel command end to end on files in a temporary folder. Run calls RunTarsel with
 * in-memory input, output and error streams, and each test checks the exit code, the exact text
 * written and the files left behind. Helpers write PNG icons with libpng and build a POI file
 * through create, create-type and import. RunInChild runs the command in a forked child, so that a
 * file-size limit or a signal never reaches the test process. Commands feed one another: an export
 * is imported back, and a packed file is compared with its source through DescribeFile.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "commands.h"
#include "poi/container/container_file.h"
#include "poi/container/raised_errors.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/test_support.h"
#include "poi/handle/describe_file.h"

namespace tarsel_tool {
namespace {

class TarselCommandTest : public poi::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    poi::ConvertRaisedErrors();
  }
  // Runs tarsel with the arguments; {DIR} in them stands for the test folder.
  int Run(std::vector<std::string> args, const std::string& input = "") {
    // Only the first {DIR} in each argument is replaced; 5 is the length of "{DIR}".
    for (std::string& a : args) {
      const size_t at = a.find("{DIR}");
      if (at != std::string::npos) a.replace(at, 5, dir_);
    }
    // Both streams are emptied first, so Out and Err show only this run.
    out_.str("");
    err_.str("");
    std::istringstream in(input);
    Context context{in, out_, err_, false};
    return RunTarsel(args, context);
  }
  // Fills width × height pixels of four bytes each, with rgb read as 0xRRGGBB from its top byte
  // down; a row stride of 0 makes libpng take rows as packed at the image width.
  void WritePng(const std::string& name, int width, int height, uint32_t rgb, uint8_t alpha = 255) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
      pixels.insert(pixels.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb), alpha});
    }
    // An ASSERT inside a helper returns only from the helper; the calling test keeps running.
    ASSERT_TRUE(png_image_write_to_file(&image, Path(name).c_str(), 0, pixels.data(), 0, nullptr));
  }
  std::string Out() const { return out_.str(); }
  std::string Err() const { return err_.str(); }
  // Runs tarsel in a child process, after `prepare` ran there; returns how
  // the child ended and what tarsel wrote to its error stream.
  struct Ended {
    int status = 0;
    std::string err;
  };
  Ended RunInChild(std::vector<std::string> args, const std::function<void()>& prepare,
                   const std::function<void(pid_t)>& meanwhile = nullptr) {
    // After fork, the child's error text lives in its own copy of err_, so a pipe carries it back.
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      // prepare runs in the child only, so a limit or signal setting made there leaves the test
      // process as it was.
      close(pipe_ends[0]);
      prepare();
      const int code = Run(std::move(args));
      const std::string err = Err();
      // _exit skips atexit handlers and static destructors in the copied process; exit code 99
      // marks a failed pipe write.
      if (write(pipe_ends[1], err.data(), err.size()) < 0) _exit(99);
      _exit(code);
    }
    // The parent closes its write end so that read returns 0 once the child has exited and closed
    // its own; with it open, the loop would never end.
    close(pipe_ends[1]);
    // meanwhile runs while the child works, such as sending it SIGINT.
    if (meanwhile) meanwhile(child);
    Ended ended;
    char buffer[4096];
    // The pipe is read to its end before waitpid, so a child with more to write than the pipe
    // holds is never left blocked.
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
      ended.err.append(buffer, static_cast<size_t>(n));
    close(pipe_ends[0]);
    waitpid(child, &ended.status, 0);
    return ended;
  }
  // A file with one user type holding `count` POIs.
  void MakeFile(const std::string& name, int count) {
    // Each row is "pN,<lat>.25,1.5" with the integer part i % 170 - 85: i = 0 gives
    // "p0,-85.25,1.5" and i = 85 gives "p85,0.25,1.5". The type is named "a first".
    ASSERT_EQ(Run({"create", "{DIR}/" + name}), kDone) << Err();
    ASSERT_EQ(Run({"create-type", "{DIR}/" + name, "--name", "a", "first"}), kDone) << Err();
    std::string csv;
    for (int i = 0; i < count; ++i)
      csv += "p" + std::to_string(i) + "," + std::to_string(i % 170 - 85) + ".25,1.5\n";
    Put(Path("seed.csv"), csv);
    // With no POIs, the import is skipped and the file keeps one empty type.
    if (count > 0) {
      ASSERT_EQ(Run({"import", "{DIR}/" + name, "0", "{DIR}/seed.csv"}), kDone) << Err();
    }
  }
  std::ostringstream out_, err_;
};

TEST_F(TarselCommandTest, EverySubcommandHasHelpAndRefusesWrongArguments) {
  for (const char* command : {"info", "types", "list", "create", "add", "remove", "create-type",
                              "import", "export", "pack"}) {
    EXPECT_EQ(Run({command, "--help"}), kDone) << command;
    // rfind(prefix, 0) == 0 tests that the output begins with "tarsel <command>: ".
    EXPECT_EQ(Out().rfind(std::string("tarsel ") + command + ": ", 0), 0u) << Out();
    EXPECT_NE(Out().find("Usage: tarsel " + std::string(command)), std::string::npos) << Out();
    // Six positional arguments are more than any subcommand takes, so each must name the
    // unexpected one.
    EXPECT_EQ(Run({command, "a", "b", "c", "d", "e", "f"}), kUsage) << command;
    EXPECT_NE(Err().find("unexpected argument"), std::string::npos) << Err();
  }
  EXPECT_EQ(Run({}), kUsage);
  EXPECT_EQ(Run({"--help"}), kDone);
  EXPECT_NE(Out().find("create-type"), std::string::npos);
  EXPECT_EQ(Run({"frobnicate"}), kUsage);
  EXPECT_EQ(Run({"add", "f", "0", "n", "1", "2", "--colour", "red"}), kUsage);
  EXPECT_EQ(Err(),
            "tarsel: unknown option --colour\nUsage: tarsel add FILE TYPE NAME LATITUDE LONGITUDE "
            "[--comment TEXT] [--street TEXT] [--city TEXT] [--date TEXT]\n(tarsel add --help "
            "tells more)\n");
  EXPECT_EQ(Run({"create-type", "f", "--name", "only-one"}), kUsage);
  EXPECT_EQ(Run({"create-type", "f", "--save", "--user", "--name", "a", "b"}), kUsage);
  EXPECT_EQ(Run({"export", "f", "0", "-", "--format=kml"}), kUsage);
  EXPECT_EQ(Run({"pack", "a.ppi", "b.ppi", "--codec", "lzma"}), kUsage);
  EXPECT_EQ(Run({"info", "{DIR}/missing.ppi"}), kFailed);
  EXPECT_EQ(Err(), "tarsel: cannot open " + Path("missing.ppi") + ": No such file or directory\n");
  // A POI file is named: "-" makes no file called "-" and reads no stream.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"create", "-"}, {"info", "-"}, {"pack", "-", "{DIR}/p"}}) {
    EXPECT_EQ(Run(args), kFailed) << args[0];
    EXPECT_EQ(Err().rfind("tarsel: a POI file is named", 0), 0u) << Err();
  }
  // No file called "-" may appear in the working folder.
  EXPECT_FALSE(platform::PathExists("-"));
}

TEST_F(TarselCommandTest, TypesAndPoisFromTheShell) {
  // A 32×32 red icon and a fully transparent 16×16 one, used as the folder icon.
  WritePng("icon.png", 32, 32, 0xFF0000);
  WritePng("clear.png", 16, 16, 0x000000, 0);  // transparent: white
  ASSERT_EQ(Run({"create", "{DIR}/f.ppi"}), kDone) << Err();
  ASSERT_EQ(Run({"create-type", "{DIR}/f.ppi", "--name", "Home", "Paris", "--label", "Maison",
                 "--icon", "{DIR}/icon.png", "--folder-icon", "{DIR}/clear.png"}),
            kDone)
      << Err();
  // create-type prints the number of the new type.
  EXPECT_EQ(Out(), "type 0\n");
  ASSERT_EQ(Run({"create-type", "{DIR}/f.ppi", "--save", "--name", "Saved", "Places"}), kDone)
      << Err();
  ASSERT_EQ(Run({"types", "{DIR}/f.ppi"}), kDone);
  // The single 32×32 icon yields both the 16x16 and the 23x23 icon; the save type has another
  // entity name and no icons.
  EXPECT_EQ(Out(),
            "#\tkind\tentity\tname\tlabel\ticons\tPOIs\n"
            "0\tuser\tUSER\tHome / Paris\tMaison\t16x16 23x23 folder\t0\n"
            "1\tsave\tAPPLICATION_PRESETS\tSaved / Places\tPlaces\t-\t0\n");
  // A type is named here by its label "Maison", by its second name part "Paris" and by its number
  // "0"; all three reach type 0.
  ASSERT_EQ(Run({"add", "{DIR}/f.ppi", "Maison", "Tour Eiffel", "48.8584", "2.2945", "--comment",
                 "iron"}),
            kDone)
      << Err();
  ASSERT_EQ(Run({"add", "{DIR}/f.ppi", "Paris", "Louvre", "48.8606", "2.3376"}), kDone);
  // A latitude that is not a number fails, and so does a type name that matches nothing.
  EXPECT_EQ(Run({"add", "{DIR}/f.ppi", "0", "Nowhere", "north", "2"}), kFailed);
  EXPECT_EQ(Run({"add", "{DIR}/f.ppi", "Nobody", "x", "1", "2"}), kFailed);
  EXPECT_EQ(Err(), "tarsel: no type named \"Nobody\" (see tarsel types)\n");
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "0"}), kDone);
  EXPECT_EQ(Out(), "48.8584000\t2.2945000\tTour Eiffel\tiron\n48.8606000\t2.3376000\tLouvre\t\n");
  EXPECT_EQ(Run({"remove", "{DIR}/f.ppi", "0", "Louvre"}), kDone);
  // Removing the same name a second time finds nothing and fails.
  EXPECT_EQ(Run({"remove", "{DIR}/f.ppi", "0", "Louvre"}), kFailed);
  ASSERT_EQ(Run({"info", "{DIR}/f.ppi"}), kDone);
  EXPECT_NE(Out().find("country    INT\n"), std::string::npos) << Out();
  EXPECT_NE(Out().find("  0  user  Home / Paris  \"Maison\"  1 POI\n"), std::string::npos) << Out();

  fw::CRef<poi::CPOIFile> file = poi::testing::ValueOf(poi::CPOIFile::Open(Path("f.ppi")));
  EXPECT_TRUE(poi::testing::Ok(file->Read([](poi::CPoiDatabase& db) {
    // The 16×16 icon and the folder icon each hold 256 pixels of one 16-bit value; the large icon
    // is 23 wide.
    EXPECT_EQ(poi::TypeIcon(db, 0, 0)->pixels(), std::vector<uint16_t>(256, 0xF800));
    EXPECT_EQ(poi::TypeIcon(db, 0, 1)->width(), 23);
    EXPECT_EQ(poi::FolderIcon(db, 0)->pixels(), std::vector<uint16_t>(256, 0xFFDF));
  })));
}

TEST_F(TarselCommandTest, ImportAndExportRoundTrip) {
  ASSERT_EQ(Run({"create", "{DIR}/f.ppi"}), kDone);
  ASSERT_EQ(Run({"create-type", "{DIR}/f.ppi", "--name", "a", "first"}), kDone);
  ASSERT_EQ(Run({"create-type", "{DIR}/f.ppi", "--name", "b", "second"}), kDone);
  std::string csv = "name,latitude,longitude\n";
  // 12000 rows: names quoted for their comma, latitude 40 + (i % 97) × 0.01 and longitude -3 + (i
  // / 97) × 0.001 with integer division, so i = 98 gives 40.01 and -2.999.
  for (int i = 0; i < 12000; ++i) {
    csv += "\"P, " + std::to_string(i) + "\"," + std::to_string(40 + i % 97 * 0.01) + "," +
           std::to_string(-3 + i / 97 * 0.001) + "\n";
  }
  Put(Path("in.csv"), csv);
  ASSERT_EQ(Run({"import", "{DIR}/f.ppi", "first", "{DIR}/in.csv"}), kDone) << Err();
  EXPECT_EQ(Out(), "imported 12000 POIs\n");
  EXPECT_EQ(Err(), "");  // progress is for a terminal only
  // Each export of "first" is imported into "second", so "second" ends with every POI twice.
  for (const char* format : {"csv", "gpx"}) {
    const std::string out = std::string("{DIR}/out.") + format;
    ASSERT_EQ(Run({"export", "{DIR}/f.ppi", "first", out}), kDone) << Err();
    ASSERT_EQ(Run({"import", "{DIR}/f.ppi", "second", out}), kDone) << Err();
  }
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "first"}), kDone);
  const std::string first = Out();
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "second"}), kDone);
  // Imported twice at the same places: the second copy of each moved east.
  EXPECT_EQ(Out().size(), 2 * first.size()) << Out().substr(0, 200);
  EXPECT_EQ(Out().substr(0, 30), first.substr(0, 30));
  ASSERT_EQ(Run({"export", "{DIR}/f.ppi", "1", "-", "--format", "geojson"}), kDone);
  EXPECT_EQ(Out().rfind("{\"type\": \"FeatureCollection\"", 0), 0u);
  // A format taken from an unknown extension fails plainly, and so does an import from a .txt
  // file.
  EXPECT_EQ(Run({"export", "{DIR}/f.ppi", "1", "{DIR}/out.kml"}), kFailed);
  EXPECT_EQ(Run({"import", "{DIR}/f.ppi", "1", "{DIR}/in.txt"}), kFailed);
  Put(Path("bad.csv"), "a,1,2\nb,1,x\n");
  EXPECT_EQ(Run({"import", "{DIR}/f.ppi", "1", "{DIR}/bad.csv"}), kFailed);
  // The message names the file, then the line and the cause from the CSV parser.
  EXPECT_EQ(Err(), "tarsel: cannot import " + Path("bad.csv") +
                       ": line 2: latitude and longitude must be numbers\n");
}

// Nothing the command does by mistake destroys a file: export writes over
// nothing without --force and never over the file it reads, create does not
// replace a POI file that holds anything.
TEST_F(TarselCommandTest, ExportAndCreateRefuseToDestroyPoiFiles) {
  MakeFile("f.ppi", 3);
  MakeFile("other.ppi", 1);
  const std::string before = Bytes(Path("f.ppi"));
  // Even with --force, an output that is also the input is refused.
  EXPECT_EQ(Run({"export", "{DIR}/f.ppi", "0", "{DIR}/f.ppi", "--format", "csv", "--force"}),
            kFailed);
  EXPECT_EQ(Err(),
            "tarsel: " + Path("f.ppi") + " is an input too; the output must be another file\n");
  EXPECT_EQ(Run({"export", "{DIR}/f.ppi", "0", "{DIR}/other.ppi", "--format=csv"}), kFailed);
  EXPECT_EQ(Err(), "tarsel: " + Path("other.ppi") + " exists (--force replaces it)\n");
  Put(Path("out.csv"), "keep me");
  // Without --force, an existing file of any kind is kept byte for byte.
  EXPECT_EQ(Run({"export", "{DIR}/f.ppi", "0", "{DIR}/out.csv"}), kFailed);
  EXPECT_EQ(Bytes(Path("out.csv")), "keep me");
  EXPECT_EQ(Run({"create", "{DIR}/f.ppi"}), kFailed);
  EXPECT_EQ(Err(), "tarsel: " + Path("f.ppi") +
                       " holds 1 type and 3 POIs; give --force to replace it with an empty file\n");
  Put(Path("notes.txt"), "my notes");
  EXPECT_EQ(Run({"create", "{DIR}/notes.txt"}), kFailed);
  EXPECT_NE(Err().find("is not a POI file"), std::string::npos) << Err();
  EXPECT_EQ(Bytes(Path("f.ppi")), before);
  EXPECT_EQ(Bytes(Path("notes.txt")), "my notes");

  // What may go: an empty POI file, and anything given --force.
  ASSERT_EQ(Run({"create", "{DIR}/empty.ppi"}), kDone);
  // A POI file that holds no type may be created over without --force.
  EXPECT_EQ(Run({"create", "{DIR}/empty.ppi"}), kDone) << Err();
  EXPECT_EQ(Run({"export", "{DIR}/f.ppi", "0", "{DIR}/other.ppi", "--format", "csv", "--force"}),
            kDone)
      << Err();
  EXPECT_EQ(Bytes(Path("other.ppi")).rfind("name,latitude,longitude", 0), 0u);
  EXPECT_EQ(Run({"create", "{DIR}/f.ppi", "--force"}), kDone) << Err();
  ASSERT_EQ(Run({"types", "{DIR}/f.ppi"}), kDone);
  // After create --force, only the header row is listed: the file has no types.
  EXPECT_EQ(Out(), "#\tkind\tentity\tname\tlabel\ticons\tPOIs\n");
}

// Every field an import reads is kept, and what an export writes imports
// back to the same POIs, fields and coordinates, in CSV and in GPX.
TEST_F(TarselCommandTest, ImportKeepsEveryFieldAndExportsImportBackTheSame) {
  ASSERT_EQ(Run({"create", "{DIR}/f.ppi"}), kDone);
  for (const char* type : {"from_csv", "again_csv", "again_gpx"}) {
    ASSERT_EQ(Run({"create-type", "{DIR}/f.ppi", "--name", "t", type}), kDone) << Err();
  }
  // The header names the columns out of order and in mixed case, with LNG and desc; "unused" is
  // ignored. 0.00000015 is 1.5 units, truncated to 1, which exports as 0.0000001.
  Put(Path("in.csv"),
      "City,Date,LNG,Name,Street,Lat,desc,unused\n"
      "Paris,20240501,2.3522,Eiffel,\"Champ de Mars, 5\",48.8566,iron lady,x\n"
      "Ushuaia,,-68.3029,\"End, \"\"of\"\" the world\",,-54.8019,\"two\nlines\",y\n"
      "Null,1970,-0.0000001,Near zero,,0.00000015,,z\n");
  ASSERT_EQ(Run({"import", "{DIR}/f.ppi", "from_csv", "{DIR}/in.csv"}), kDone) << Err();
  ASSERT_EQ(Run({"export", "{DIR}/f.ppi", "from_csv", "-"}), kDone);
  const std::string exported = Out();
  // The export writes the columns in writer order and quotes only fields that hold a comma, a
  // quote or a line break.
  EXPECT_EQ(exported,
            "name,latitude,longitude,comment,street,city,date\n"
            "Eiffel,48.8566000,2.3522000,iron lady,\"Champ de Mars, 5\",Paris,20240501\n"
            "\"End, \"\"of\"\" the world\",-54.8019000,-68.3029000,\"two\nlines\",,Ushuaia,\n"
            "Near zero,0.0000001,-0.0000001,,,Null,1970\n");
  for (const char* format : {"csv", "gpx"}) {
    const std::string out = std::string("{DIR}/out.") + format;
    ASSERT_EQ(Run({"export", "{DIR}/f.ppi", "from_csv", out}), kDone) << Err();
    ASSERT_EQ(Run({"import", "{DIR}/f.ppi", std::string("again_") + format, out}), kDone) << Err();
    ASSERT_EQ(Run({"export", "{DIR}/f.ppi", std::string("again_") + format, "-"}), kDone);
    // GPX folds a line break in a text into a space; all else comes back.
    std::string expected = exported;
    if (std::string(format) == "gpx")
      expected.replace(expected.find("\"two\nlines\""), 11, "two lines");
    EXPECT_EQ(Out(), expected) << format;
  }
}

// An import into a file without types says what to do; --skip-existing
// leaves out what stands there already by name and place, also where
// adding moved a POI east off a place another took first, and -q keeps the
// summary back.
TEST_F(TarselCommandTest, ImportsFromStandardInputSkippingWhatIsThere) {
  ASSERT_EQ(Run({"create", "{DIR}/f.ppi"}), kDone);
  const std::string csv = "A,48.8809,2.35\nB,48.8809,2.35\nC,-10,20\n";
  // An import into a file with no type fails and says how to make one; type 1 fails too while only
  // type 0 exists.
  EXPECT_EQ(Run({"import", "{DIR}/f.ppi", "0", "-"}, csv), kFailed);
  EXPECT_EQ(Err(),
            "tarsel: the file has no type yet, and every POI belongs to one; make one with tarsel "
            "create-type FILE --name PART1 PART2\n");
  ASSERT_EQ(Run({"create-type", "{DIR}/f.ppi", "--name", "a", "first"}), kDone);
  EXPECT_EQ(Run({"import", "{DIR}/f.ppi", "1", "-"}, csv), kFailed);
  EXPECT_EQ(Err(), "tarsel: no type 1 (the file has 1 type, numbered from 0; see tarsel types)\n");

  ASSERT_EQ(Run({"import", "{DIR}/f.ppi", "first", "-"}, csv), kDone) << Err();
  EXPECT_EQ(Out(), "imported 3 POIs\n");
  // A listing escapes what would break its lines or the terminal; an export keeps it.
  ASSERT_EQ(Run({"create-type", "{DIR}/f.ppi", "--name", "b", "tab\there"}), kDone);
  // The name holds a line break and an escape sequence, and the comment a tab.
  ASSERT_EQ(Run({"add", "{DIR}/f.ppi", "1", "two\nlines\x1b[2J", "1", "2", "--comment", "a\tb"}),
            kDone);
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "1"}), kDone);
  // The listing shows the line break as \n, the escape byte as \x1b and the tab as \t, and the
  // types listing escapes the tab of the type name.
  EXPECT_EQ(Out(), "1.0000000\t2.0000000\ttwo\\nlines\\x1b[2J\ta\\tb\n");
  ASSERT_EQ(Run({"types", "{DIR}/f.ppi"}), kDone);
  EXPECT_NE(Out().find("\tb / tab\\there\ttab\\there\t"), std::string::npos) << Out();
  ASSERT_EQ(Run({"export", "{DIR}/f.ppi", "1", "-"}), kDone);
  // The export keeps those bytes as they are, quoting the name for its line break.
  EXPECT_NE(Out().find("\"two\nlines\x1b[2J\",1.0000000,2.0000000,a\tb"), std::string::npos)
      << Out();
  ASSERT_EQ(Run({"import", "{DIR}/f.ppi", "first", "-", "--skip-existing"},
                csv + "D,-10,20\nC,-10,20.5\n"),
            kDone);
  EXPECT_EQ(Out(), "imported 2 POIs, 3 POIs already there skipped\n");
  ASSERT_EQ(
      Run({"-q", "import", "{DIR}/f.ppi", "first", "-", "--skip-existing"}, csv + "D,-10,20\n"),
      kDone);
  EXPECT_EQ(Out(), "");
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "0"}), kDone);
  // B and D each sit one unit east of the POI that took their place first.
  EXPECT_EQ(
      Out(),
      "-10.0000000\t20.0000000\tC\t\n-10.0000000\t20.0000001\tD\t\n-10.0000000\t20.5000000\tC\t\n"
      "48.8809000\t2.3500000\tA\t\n48.8809000\t2.3500001\tB\t\n");
}

// A full disk (here: a file-size limit) during an import ends it with the
// system's own words, names the file, and leaves the file as it was.
TEST_F(TarselCommandTest, AFullDiskDuringImportSaysWhyAndLeavesTheFileAsItWas) {
  MakeFile("f.ppi", 50);
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "0"}), kDone);
  const std::string before = Out();
  std::string csv;
  for (int i = 0; i < 20000; ++i)
    csv += "more " + std::to_string(i) + "," + std::to_string(i % 89) + ".5,2\n";
  Put(Path("big.csv"), csv);
  // The limit is the file's current size plus 64 KiB, which the 20000-row import must pass.
  const off_t limit = static_cast<off_t>(Bytes(Path("f.ppi")).size()) + 64 * 1024;
  const Ended ended = RunInChild({"import", "{DIR}/f.ppi", "0", "{DIR}/big.csv"}, [&] {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead of
    // killing the child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &small);
  });
  // The child must exit normally with kFailed, name the file and say nothing was imported.
  ASSERT_TRUE(WIFEXITED(ended.status));
  EXPECT_EQ(WEXITSTATUS(ended.status), kFailed);
  EXPECT_NE(ended.err.find("File too large"), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find(Path("f.ppi")), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find("nothing was imported"), std::string::npos) << ended.err;
  EXPECT_EQ(ended.err.find("was refused"), std::string::npos) << ended.err;
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "0"}), kDone) << Err();
  EXPECT_EQ(Out(), before);
  // Afterwards, no journal file may remain beside the POI file.
  EXPECT_FALSE(platform::PathExists(poi::JournalPath(Path("f.ppi"))));
}

// Ctrl-C while an import writes stops it after a whole POI; the session
// closes, and the file opens with the POIs the message counts.
TEST_F(TarselCommandTest, CtrlCDuringImportEndsTheSessionCleanly) {
  MakeFile("f.ppi", 0);
  std::string csv;
  // 400000 rows keep the import busy long enough to be interrupted while it writes.
  for (int i = 0; i < 400000; ++i)
    csv += "n" + std::to_string(i) + "," + std::to_string(i % 179 - 89) + ".125,3\n";
  Put(Path("big.csv"), csv);
  const Ended ended = RunInChild(
      {"import", "{DIR}/f.ppi", "0", "{DIR}/big.csv"}, [] {},
      [&](pid_t child) {
        // Once the writing session has begun, as a user pressing Ctrl-C.
        for (int i = 0; i < 20000 && !platform::PathExists(poi::JournalPath(Path("f.ppi"))); ++i)
          usleep(1000);
        usleep(20000);
        kill(child, SIGINT);
      });
  ASSERT_TRUE(WIFEXITED(ended.status)) << ended.err;
  EXPECT_EQ(WEXITSTATUS(ended.status), kInterrupted) << ended.err;
  const std::string said = "tarsel: import interrupted after ";
  ASSERT_EQ(ended.err.rfind(said, 0), 0u) << ended.err;
  // The count is read from the message, and the listing must hold exactly that many lines.
  const size_t added = std::stoul(ended.err.substr(said.size()));
  EXPECT_LT(added, 400000u);
  EXPECT_NE(ended.err.find("the file is whole"), std::string::npos) << ended.err;
  // The interrupted file must still pass CheckContainer.
  EXPECT_EQ(poi::CheckContainer(Path("f.ppi"), nullptr), poi::ContainerCheck::kOk);
  ASSERT_EQ(Run({"list", "{DIR}/f.ppi", "0"}), kDone) << Err();
  const std::string listed = Out();
  EXPECT_EQ(static_cast<size_t>(std::count(listed.begin(), listed.end(), '\n')), added)
      << ended.err;
}

TEST_F(TarselCommandTest, APackedFileReadsLikeItsSource) {
  WritePng("a.png", 16, 16, 0x3366CC);
  WritePng("b.png", 23, 23, 0x808080);
  ASSERT_EQ(Run({"create", "{DIR}/src.ppi"}), kDone);
  ASSERT_EQ(Run({"create-type", "{DIR}/src.ppi", "--name", "Home", "Zürich", "--icon",
                 "{DIR}/a.png", "--large-icon", "{DIR}/b.png"}),
            kDone);
  ASSERT_EQ(
      Run({"create-type", "{DIR}/src.ppi", "--save", "--name", "S", "T", "--icon", "{DIR}/b.png"}),
      kDone);
  std::string csv;
  // Latitudes run from -89.5 to 89.5 through i % 180 - 89.5, and longitudes from -150 to 149.9
  // through i × 0.1 - 150.
  for (int i = 0; i < 3000; ++i)
    csv += "n" + std::to_string(i) + "," + std::to_string(i % 180 - 89.5) + "," +
           std::to_string(i * 0.1 - 150) + "\n";
  Put(Path("in.csv"), csv);
  ASSERT_EQ(Run({"import", "{DIR}/src.ppi", "0", "{DIR}/in.csv"}), kDone);
  ASSERT_EQ(Run({"add", "{DIR}/src.ppi", "1", "only", "1", "1", "--date", "2024"}), kDone);
  fw::CRef<poi::CPOIFile> source = poi::testing::ValueOf(poi::CPOIFile::Open(Path("src.ppi")));
  // The source's description is taken once, and the source is closed before packing.
  const std::string expected = poi::testing::DescribeFile(*source);
  EXPECT_TRUE(poi::testing::Ok(source->Close()));
  // Packed with the default options, with zlib and 512-byte blocks, and with bitlz and 65536-byte
  // blocks.
  const std::vector<std::vector<std::string>> variants = {
      {},
      {"--codec", "zlib", "--block-size", "512"},
      {"--codec", "bitlz", "--block-size", "65536"}};
  for (const auto& options : variants) {
    std::vector<std::string> args = {"pack", "{DIR}/src.ppi", "{DIR}/packed.ppi", "--force"};
    args.insert(args.end(), options.begin(), options.end());
    // --force is needed because each variant after the first writes over the last packed.ppi.
    ASSERT_EQ(Run(args), kDone) << Err();
    fw::CRef<poi::CPOIFile> packed = poi::testing::ValueOf(poi::CPOIFile::Open(Path("packed.ppi")));
    EXPECT_EQ(poi::testing::DescribeFile(*packed), expected);
    // A packed file is read-only.
    EXPECT_FALSE(packed->Change([](poi::CPoiDatabase&) { return true; }).ok());
    EXPECT_TRUE(poi::testing::Ok(packed->Close()));
  }
  // This compares the last variant's packed file with its source.
  EXPECT_LT(Bytes(Path("packed.ppi")).size(), Bytes(Path("src.ppi")).size());
  EXPECT_EQ(Run({"add", "{DIR}/packed.ppi", "1", "more", "1", "1"}), kFailed);
  EXPECT_NE(Err().find("packed"), std::string::npos) << Err();
  // Damage is reported where it lies.
  std::string damaged = Bytes(Path("packed.ppi"));
  // XORs 40 bytes with 0x5A starting at five eighths of the file; the listing must fail, naming an
  // offset and not calling the file unusable.
  for (size_t i = damaged.size() * 5 / 8; i < damaged.size() * 5 / 8 + 40; ++i) damaged[i] ^= 0x5A;
  Put(Path("damaged.ppi"), damaged);
  EXPECT_EQ(Run({"list", "{DIR}/damaged.ppi", "0"}), kFailed);
  EXPECT_NE(Err().find("at offset"), std::string::npos) << Err();
  EXPECT_EQ(Err().find("unusable"), std::string::npos) << Err();
  // Packing a packed file, packing over an existing file without --force, onto the source itself,
  // to a .dat name, or with a block size of 1000 is refused.
  EXPECT_EQ(Run({"pack", "{DIR}/packed.ppi", "{DIR}/again.ppi"}), kFailed);
  EXPECT_EQ(Run({"pack", "{DIR}/src.ppi", "{DIR}/packed.ppi"}), kFailed);
  EXPECT_EQ(Err(), "tarsel: " + Path("packed.ppi") + " exists (--force replaces it)\n");
  EXPECT_EQ(Run({"pack", "{DIR}/src.ppi", "{DIR}/src.ppi", "--force"}), kFailed);
  EXPECT_EQ(Run({"pack", "{DIR}/src.ppi", "{DIR}/packed.dat"}), kUsage);
  EXPECT_EQ(Run({"pack", "{DIR}/src.ppi", "{DIR}/p2.ppi", "--block-size", "1000"}), kUsage);
  // The source must describe the same after all the packing.
  EXPECT_EQ(
      poi::testing::DescribeFile(*poi::testing::ValueOf(poi::CPOIFile::Open(Path("src.ppi")))),
      expected);
}

}  // namespace
}  // namespace tarsel_tool
