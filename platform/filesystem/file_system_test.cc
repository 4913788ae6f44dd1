/*
 * Tests of the file-system layer: the FsStatus-to-StatusCode mapping, then the host file system's
 * handling of paths, attributes, Find, read-only files, sharing, move, copy and replace, and the
 * fault-injecting wrapper around it. Each test gets a fresh temporary folder from the fixture, and
 * every path is that folder's UTF-16 name plus a tail, so tails with "/" or "\" both reach the
 * host. Results are checked through the interface and also through host-side helpers that take the
 * UTF-8 folder name. Handles are closed before steps that the sharing rules would refuse while a
 * file is open.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <set>

#include "platform/faulty_file_system.h"
#include "platform/unicode.h"

namespace platform {
namespace {

class HostFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeUniqueTempDirectory("fs-", &dir_));
    root_ = U16(dir_);
  }
  void TearDown() override {
    // Clears the read-only flag that two tests set on ro.txt before the tree is removed; the
    // result is ignored, so tests without that file need nothing.
    SetReadOnly(dir_ + "/ro.txt", false);
    RemoveTree(dir_);
  }
  // The tail carries its own separator: P("/a") gives the folder's name followed by "/a".
  std::u16string P(const char* tail) { return root_ + U16(tail); }
  // The file made (null on failure, with the reason as a test failure).
  std::unique_ptr<File> Create(const char* tail) {
    Result<std::unique_ptr<File>> file =
        fs_.Open(P(tail), {true, Disposition::kCreateAlways, false});
    EXPECT_TRUE(file.ok()) << file.status().ToString();
    return file.ok() ? std::move(*file) : nullptr;
  }
  // Why an open was refused, as the file system's status (kOk: it opened).
  static FsStatus Refusal(const Result<std::unique_ptr<File>>& opened) {
    return FsStatusFromCode(opened.status().code());
  }

  // The host file system is used directly, not installed through ScopedFileSystem.
  FileSystem& fs_ = HostFileSystem();
  std::string dir_;
  std::u16string root_;
};

// Callers that branch on a file system's status keep every distinction
// through a Status's code.
TEST(FsStatusCodes, EachStatusHasItsOwnCodeAndComesBack) {
  const FsStatus all[] = {
      FsStatus::kOk,           FsStatus::kFileNotFound,     FsStatus::kPathNotFound,
      FsStatus::kAccessDenied, FsStatus::kSharingViolation, FsStatus::kAlreadyExists,
      FsStatus::kNotEmpty,     FsStatus::kDiskFull,         FsStatus::kIoError};
  std::set<StatusCode> codes;
  for (FsStatus s : all) {
    EXPECT_EQ(FsStatusFromCode(StatusCodeFromFs(s)), s) << FsStatusText(s);
    codes.insert(StatusCodeFromFs(s));
  }
  // The set holds nine codes only if no two statuses share one.
  EXPECT_EQ(codes.size(), std::size(all));
  // The file argument "x" does not appear in the text; only `what` and the status text do.
  EXPECT_EQ(ToStatus(FsStatus::kPathNotFound, "cannot open x", "x").ToString(),
            "cannot open x: path not found");
}

TEST_F(HostFileSystemTest, BackslashesSeparateFoldersAndAttributesTellKinds) {
  // The folder and file are made with backslashes and then read back with slashes, so both
  // separators must name the same entries.
  ASSERT_EQ(fs_.CreateDirectory(P("\\sub")), FsStatus::kOk);
  auto file = Create("\\sub\\a.bin");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->WriteAt("hello", 5, 0));
  file.reset();

  uint32_t attributes = 0;
  EXPECT_EQ(fs_.GetAttributes(P("/sub/a.bin"), &attributes), FsStatus::kOk);
  EXPECT_EQ(attributes, kAttributeNormal);
  // A trailing separator is accepted here because "sub" is a folder.
  EXPECT_EQ(fs_.GetAttributes(P("\\sub\\"), &attributes), FsStatus::kOk);
  EXPECT_EQ(attributes, kAttributeDirectory);
  // Only the last component is missing here, which gives kFileNotFound; below, a missing folder on
  // the way gives kPathNotFound.
  EXPECT_EQ(fs_.GetAttributes(P("/sub/none"), &attributes), FsStatus::kFileNotFound);
  EXPECT_EQ(fs_.GetAttributes(P("/none/a.bin"), &attributes), FsStatus::kPathNotFound);
  EXPECT_EQ(fs_.CreateDirectory(P("/x/y")), FsStatus::kPathNotFound);
  EXPECT_EQ(fs_.CreateDirectory(P("/sub")), FsStatus::kAlreadyExists);
  // a.bin is still inside the folder.
  EXPECT_EQ(fs_.RemoveDirectory(P("/sub")), FsStatus::kNotEmpty);
}

TEST_F(HostFileSystemTest, FindFiltersSortsAndTellsMissingFolders) {
  // The mixed-case extension checks case-insensitive matching: "*.zdb" matches both names, and
  // they come back sorted, "a.ZDB" first.
  for (const char* name : {"/b.zdb", "/a.ZDB", "/c.txt"}) {
    ASSERT_TRUE(Create(name));
  }
  std::vector<FindEntry> entries;
  ASSERT_EQ(fs_.Find(P("/*.zdb"), &entries), FsStatus::kOk);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"a.ZDB");
  EXPECT_EQ(entries[1].name, u"b.zdb");
  // The same vector is reused, so an empty result shows that Find replaces its contents instead of
  // appending to them.
  EXPECT_EQ(fs_.Find(P("/*.none"), &entries), FsStatus::kOk);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(fs_.Find(P("/missing/*"), &entries), FsStatus::kPathNotFound);
}

TEST_F(HostFileSystemTest, ReadOnlyFilesRefuseWritingAndDeletion) {
  ASSERT_TRUE(Create("/ro.txt"));
  ASSERT_TRUE(SetReadOnly(dir_ + "/ro.txt", true));
  uint32_t attributes = 0;
  EXPECT_EQ(fs_.GetAttributes(P("/ro.txt"), &attributes), FsStatus::kOk);
  EXPECT_EQ(attributes, kAttributeReadOnly);
  const Result<std::unique_ptr<File>> refused =
      fs_.Open(P("/ro.txt"), {true, Disposition::kOpenExisting, false});
  EXPECT_EQ(Refusal(refused), FsStatus::kAccessDenied);
  // The message names the host path, built from the UTF-8 folder name.
  EXPECT_EQ(refused.status().ToString(), "cannot open " + dir_ + "/ro.txt: access denied");
  EXPECT_EQ(fs_.DeleteFile(P("/ro.txt")), FsStatus::kAccessDenied);
  EXPECT_TRUE(fs_.Open(P("/ro.txt"), {false, Disposition::kOpenExisting, false}).ok());
}

TEST_F(HostFileSystemTest, OthersMayReadAnOpenFileButNeverWriteDeleteOrRenameIt) {
  auto other = Create("/other");
  ASSERT_TRUE(other);
  other.reset();
  // The third field is the sequential hint, not keep_writers_out.
  const OpenOptions read{false, Disposition::kOpenExisting, true};
  // The holder opens the file for writing on the first pass and for reading on the second; both
  // must block the same operations.
  for (bool writing : {true, false}) {
    SCOPED_TRACE(writing ? "open for writing" : "open for reading");
    {
      // The creating handle closes at the end of this block, so the file is not already held when
      // `held` opens it.
      auto w = Create("/w.bin");
      ASSERT_TRUE(w && w->WriteAt("data", 4, 0));
    }
    auto held = fs_.Open(P("/w.bin"), {writing, Disposition::kOpenExisting, true});
    ASSERT_TRUE(held.ok());
    auto opened = fs_.Open(P("/w.bin"), read);
    ASSERT_TRUE(opened.ok()) << "reading is shared";
    std::unique_ptr<File> reader = std::move(*opened);
    EXPECT_EQ(reader->Size(), 4);
    // Creating over the file counts as opening it for writing and is refused too.
    EXPECT_EQ(Refusal(fs_.Open(P("/w.bin"), {true, Disposition::kCreateAlways, false})),
              FsStatus::kSharingViolation);
    EXPECT_EQ(Refusal(fs_.Open(P("/w.bin"), {true, Disposition::kOpenExisting, true})),
              FsStatus::kSharingViolation);
    EXPECT_EQ(fs_.DeleteFile(P("/w.bin")), FsStatus::kSharingViolation);
    EXPECT_EQ(fs_.MoveFile(P("/w.bin"), P("/moved")), FsStatus::kSharingViolation);
    EXPECT_EQ(fs_.ReplaceFile(P("/w.bin"), P("/other")), FsStatus::kSharingViolation);
    EXPECT_EQ(fs_.CopyFile(P("/other"), P("/w.bin"), false), FsStatus::kSharingViolation);
    // A size of 4 shows that the refused create and copy truncated nothing.
    EXPECT_EQ(reader->Size(), 4) << "nothing cut the file under its readers";
    // Replacing it in one step leaves its holders with what they opened.
    EXPECT_EQ(fs_.CopyFile(P("/other"), P("/new"), false), FsStatus::kOk);
    // /other was created empty, so the replaced /w.bin holds 0 bytes, yet the reader still sees
    // its 4.
    EXPECT_EQ(fs_.ReplaceFile(P("/new"), P("/w.bin")), FsStatus::kOk);
    EXPECT_EQ(reader->Size(), 4);
    // `held` is a Result, so -> reaches the unique_ptr, and reset closes the handle; the delete
    // needs both handles closed.
    held->reset();
    reader.reset();
    EXPECT_EQ(fs_.DeleteFile(P("/w.bin")), FsStatus::kOk);
  }
}

// Files opened to keep writers out: readers share them, a writer needs to be
// the only holder and then lets readers in.
TEST_F(HostFileSystemTest, KeepingWritersOutLetsReadersShareAndOneWriterAlone) {
  ASSERT_TRUE(Create("/k.bin"));
  // The fourth field sets keep_writers_out on both option sets.
  const OpenOptions read{false, Disposition::kOpenExisting, false, true};
  const OpenOptions write{true, Disposition::kOpenExisting, false, true};
  auto reader = fs_.Open(P("/k.bin"), read);
  ASSERT_TRUE(reader.ok());
  EXPECT_TRUE(fs_.Open(P("/k.bin"), read).ok());
  // The writer is refused because `reader` still holds the file this way; the second reader above
  // closed as soon as its Result was dropped.
  EXPECT_EQ(Refusal(fs_.Open(P("/k.bin"), write)), FsStatus::kSharingViolation);
  reader->reset();
  auto writer = fs_.Open(P("/k.bin"), write);
  ASSERT_TRUE(writer.ok());
  EXPECT_TRUE((*writer)->WriteAt("data", 4, 0) && (*writer)->Sync());
  EXPECT_TRUE(fs_.Open(P("/k.bin"), read).ok());
  // A second writer is refused while the first holds the file.
  EXPECT_FALSE(fs_.Open(P("/k.bin"), write).ok());
  EXPECT_EQ(fs_.SyncFolder(root_), FsStatus::kOk);
  // The folder itself is the missing last component, hence kFileNotFound.
  EXPECT_EQ(fs_.SyncFolder(P("/none")), FsStatus::kFileNotFound);
}

TEST_F(HostFileSystemTest, MoveRefusesAnExistingTargetAndCopyHonoursFailIfExists) {
  auto a = Create("/a");
  ASSERT_TRUE(a && a->WriteAt("abc", 3, 0));
  a.reset();
  ASSERT_TRUE(Create("/b"));
  EXPECT_EQ(fs_.MoveFile(P("/a"), P("/b")), FsStatus::kAlreadyExists);
  EXPECT_EQ(fs_.CopyFile(P("/a"), P("/b"), true), FsStatus::kAlreadyExists);
  // Without fail_if_exists, the empty /b is overwritten with "abc".
  EXPECT_EQ(fs_.CopyFile(P("/a"), P("/b"), false), FsStatus::kOk);
  std::string copied;
  ASSERT_TRUE(ReadWholeFile(dir_ + "/b", &copied));
  EXPECT_EQ(copied, "abc");
  EXPECT_EQ(fs_.MoveFile(P("/a"), P("/c")), FsStatus::kOk);
  EXPECT_FALSE(PathExists(dir_ + "/a"));
}

TEST_F(HostFileSystemTest, ReplaceSwapsInTheNewFileAndLeavesWhatALinkLeadsTo) {
  auto put = [&](const char* tail, const char* data) {
    auto f = Create(tail);
    // `f` closes when the lambda returns, so later replaces do not find the file held.
    ASSERT_TRUE(f && f->WriteAt(data, std::strlen(data), 0));
  };
  put("/new", "new");
  put("/old", "old");
  EXPECT_EQ(fs_.ReplaceFile(P("/new"), P("/old")), FsStatus::kOk);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(dir_ + "/old", &text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(PathExists(dir_ + "/new"));
  EXPECT_EQ(fs_.ReplaceFile(P("/none"), P("/old")), FsStatus::kFileNotFound);

  put("/new", "new");
  ASSERT_EQ(fs_.CreateDirectory(P("/folder")), FsStatus::kOk);
  // A folder at the target is refused with kAccessDenied; so is a read-only file below.
  EXPECT_EQ(fs_.ReplaceFile(P("/new"), P("/folder")), FsStatus::kAccessDenied);
  put("/ro.txt", "ro");
  ASSERT_TRUE(SetReadOnly(dir_ + "/ro.txt", true));
  EXPECT_EQ(fs_.ReplaceFile(P("/new"), P("/ro.txt")), FsStatus::kAccessDenied);

  put("/target", "target");
  ASSERT_EQ(::symlink((dir_ + "/target").c_str(), (dir_ + "/link").c_str()), 0);
  uint32_t attributes = 0;
  EXPECT_EQ(fs_.GetAttributes(P("/link"), &attributes), FsStatus::kOk);
  // The normal bit describes the link's target, and the link bit marks the last component.
  EXPECT_EQ(attributes, kAttributeNormal | kAttributeLink);
  EXPECT_EQ(fs_.ReplaceFile(P("/new"), P("/link")), FsStatus::kOk);
  EXPECT_FALSE(IsSymbolicLink(dir_ + "/link"));
  ASSERT_TRUE(ReadWholeFile(dir_ + "/target", &text));
  EXPECT_EQ(text, "target") << "the link's target stays as it was";
}

TEST_F(HostFileSystemTest, FaultyFileSystemFailsAfterACountAndWhenTheDiskFills) {
  FaultyFileSystem faulty(fs_);
  auto opened = faulty.Open(P("/f"), {true, Disposition::kCreateAlways, false});
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  std::unique_ptr<File> file = std::move(*opened);
  // The budget is 6 bytes: the first 4-byte write leaves 2, so the second needs 4 and fails whole,
  // leaving the size at 4.
  faulty.SetWriteLimit(6);
  EXPECT_TRUE(file->WriteAt("1234", 4, 0));
  EXPECT_FALSE(file->WriteAt("5678", 4, 4));
  EXPECT_EQ(file->status(), FsStatus::kDiskFull);
  EXPECT_EQ(file->Size(), 4);

  file->SetSize(0);
  faulty.SetWriteLimit(-1);
  const int64_t before = faulty.operations();
  EXPECT_TRUE(file->Sync());
  EXPECT_EQ(faulty.SyncFolder(root_), FsStatus::kOk);
  // One file Sync and one SyncFolder make exactly two counted operations.
  EXPECT_EQ(faulty.operations(), before + 2) << "syncs count as operations";
  // A count of 0 makes the very next operation fail, whether on the file or the file system, and
  // the file records the status.
  faulty.FailAfter(0, FsStatus::kIoError);
  EXPECT_FALSE(file->Sync());
  EXPECT_EQ(file->status(), FsStatus::kIoError);
  EXPECT_EQ(faulty.SyncFolder(root_), FsStatus::kIoError);

  // The default status kPathNotFound applies: one GetAttributes succeeds, then both the second
  // call and Size fail, Size returning -1.
  faulty.FailAfter(1);
  uint32_t attributes;
  EXPECT_EQ(faulty.GetAttributes(P("/f"), &attributes), FsStatus::kOk);
  EXPECT_EQ(faulty.GetAttributes(P("/f"), &attributes), FsStatus::kPathNotFound);
  EXPECT_EQ(file->Size(), -1);

  // Counted failures are switched off first, so the delete fails only through the path rule and
  // its default kAccessDenied.
  faulty.FailAfter(-1);
  faulty.FailPathsContaining(u"/f");
  EXPECT_EQ(faulty.DeleteFile(P("/f")), FsStatus::kAccessDenied);
}

}  // namespace
}  // namespace platform
