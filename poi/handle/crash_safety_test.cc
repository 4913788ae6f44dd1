// Writing sessions that fail or die half-way: the file must then hold
// exactly what it held before the session, or what the session made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/faulty_file_system.h"
#include "platform/host_file.h"
#include "poi/container/rollback_journal.h"
#include "poi/container/test_support.h"
#include "poi/handle/describe_file.h"
#include "poi/handle/poi_handle.h"
#include "poi/types/internal_name.h"
#include "poi/types/type_store.h"

namespace poi {
namespace {

using testing::DescribeFile;

constexpr LayerDate kDate{2024, 5, 1};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Session i of a sequence that every process replays alike: it adds POIs,
// removes one an earlier session added, and every fifth session relabels
// the type by rebuilding the file. The failure of a session that failed.
platform::Status RunSession(CPOIFile& file, int i) {
  if (i % 5 == 4) {
    TypeOverride change;
    change.label = fw::CWideString(Wide("label " + std::to_string(i)).c_str());
    return file.Rebuild(change, kDate);
  }
  const platform::Result<bool> changed = file.Change([&](CPoiDatabase& db) {
    for (int k = 0; k < 40; ++k) {
      const std::u16string name = Wide("s" + std::to_string(i) + "-" + std::to_string(k));
      const int32_t x = (i * 7919 + k * 104729) % 1700000000, y = (i * 31 + k * 7727) % 800000000;
      if (!db.AddPoi(0, x, y, PoiValuesOf({name.c_str(), u"c", u"", u"", u""}))) return false;
    }
    if (i >= 2)
      db.RemovePoiByName(0, fw::CWideString(Wide("s" + std::to_string(i - 2) + "-0").c_str()));
    return true;
  });
  if (!changed.ok()) return changed.status();
  return *changed ? platform::Status()
                  : platform::Status(platform::StatusCode::kInvalidArgument, "a POI was refused");
}

class CrashSafetyTest : public testing::TempFolderTest {
 protected:
  // A file with one user type and a few sessions behind it.
  void MakeBase(const std::string& path, int sessions) {
    fw::CRef<CPOIFile> file = testing::ValueOf(CPOIFile::Create(path));
    ASSERT_TRUE(testing::Changed(file->Change([](CPoiDatabase& db) {
      TypeSpec spec;
      spec.internal_name = ComposeInternalName(u"crash", u"test");
      spec.label = u"label";
      CreateType(db, spec, kDate);
      return true;
    })));
    for (int i = 0; i < sessions; ++i) ASSERT_TRUE(testing::Ok(RunSession(*file, i)));
    ASSERT_TRUE(testing::Ok(file->Close()));
  }
  static std::string Describe(const std::string& path) {
    platform::Result<fw::CRef<CPOIFile>> file = CPOIFile::Open(path);
    return file.ok() ? DescribeFile(**file) : "cannot open: " + file.status().ToString();
  }
  // What the file at `path` describes after session i ran on it, in a copy.
  std::string After(const std::string& path, int i) {
    Put(Path("after.ppi"), Bytes(path));
    fw::CRef<CPOIFile> file = testing::ValueOf(CPOIFile::Open(Path("after.ppi")));
    EXPECT_TRUE(file && testing::Ok(RunSession(*file, i)));
    if (file) {
      EXPECT_TRUE(testing::Ok(file->Close()));
    }
    return Describe(Path("after.ppi"));
  }
};

// Every file operation of a session fails in turn, with each kind of failure
// a disk gives; afterwards the file opens, holding the earlier state or the
// completed session, never a refused or a mixed file.
TEST_F(CrashSafetyTest, AFileOperationFailingAtAnyPointLeavesTheEarlierOrTheLaterState) {
  MakeBase(Path("base.ppi"), 3);
  const std::string before = Describe(Path("base.ppi"));
  for (const int session : {3, 4}) {  // a change, and a rebuild
    const std::string after = After(Path("base.ppi"), session);
    ASSERT_NE(before, after);
    for (const platform::FsStatus failure :
         {platform::FsStatus::kIoError, platform::FsStatus::kDiskFull}) {
      bool completed = false;
      for (int64_t n = 0; !completed; ++n) {
        Put(Path("f.ppi"), Bytes(Path("base.ppi")));
        {
          platform::FaultyFileSystem faulty(platform::HostFileSystem());
          faulty.FailAfter(n, failure);
          platform::ScopedFileSystem scope(faulty);
          platform::Result<fw::CRef<CPOIFile>> file = CPOIFile::Open(Path("f.ppi"));
          completed = file.ok() && RunSession(**file, session).ok() && (*file)->is_open();
          if (file.ok()) completed = (*file)->Close().ok() && completed;
          completed = completed && faulty.operations() <= n;
        }
        const std::string now = Describe(Path("f.ppi"));
        ASSERT_TRUE(now == before || now == after)
            << "session " << session << ", failing after " << n << " operations:\n"
            << now;
        if (completed) {
          EXPECT_EQ(now, after);
        }
        ASSERT_LT(n, 5000) << "the session never completed";
      }
    }
  }
}

// A disk that fills up part-way through a session: the change fails with
// the disk's own words and the file stays as it was.
TEST_F(CrashSafetyTest, AFullDiskUndoesTheChangeAndSaysSo) {
  MakeBase(Path("f.ppi"), 2);
  const std::string before = Describe(Path("f.ppi"));
  platform::FaultyFileSystem faulty(platform::HostFileSystem());
  faulty.SetWriteLimit(2000);
  {
    platform::ScopedFileSystem scope(faulty);
    fw::CRef<CPOIFile> file = testing::ValueOf(CPOIFile::Open(Path("f.ppi")));
    const platform::Status failed = RunSession(*file, 2);
    EXPECT_EQ(failed.code(), platform::StatusCode::kNoSpace) << failed.ToString();
    EXPECT_NE(failed.ToString().find("disk full"), std::string::npos) << failed.ToString();
    EXPECT_NE(failed.ToString().find(Path("f.ppi")), std::string::npos) << failed.ToString();
    // Once there is room again, the next open takes the file back.
    faulty.SetWriteLimit(-1);
    file = testing::ValueOf(CPOIFile::Open(Path("f.ppi")));
    EXPECT_EQ(DescribeFile(*file), before);
  }
  EXPECT_EQ(Describe(Path("f.ppi")), before);
  EXPECT_FALSE(platform::PathExists(JournalPath(Path("f.ppi"))));
}

// A child replays sessions in a loop and is killed at random moments; after
// every kill the file opens, holding the state before or after the session
// the kill interrupted, and the next child goes on from there.
TEST_F(CrashSafetyTest, AWriterKilledAtRandomMomentsNeverLeavesARefusedOrWrongFile) {
  const std::string path = Path("f.ppi");
  MakeBase(path, 0);
  MakeBase(Path("reference.ppi"), 0);
  std::mt19937 rng(1234);
  int done = 0;  // sessions the file holds
  int rounds_that_cut_a_session = 0;
  for (int round = 0; round < 25; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      platform::Result<fw::CRef<CPOIFile>> file = CPOIFile::Open(path);
      if (!file.ok()) _exit(2);
      for (int i = done;; ++i) {
        if (!RunSession(**file, i).ok()) _exit(3);
        if (write(progress[1], &i, sizeof i) != sizeof i) _exit(4);
      }
    }
    close(progress[1]);
    usleep(std::uniform_int_distribution<useconds_t>(1000, 100000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the child ended by itself with status " << WEXITSTATUS(status);
    int acknowledged = done - 1, i = 0;
    while (read(progress[0], &i, sizeof i) == sizeof i) acknowledged = i;
    close(progress[0]);

    // Bring the reference up to the last acknowledged session; the session
    // after it may or may not have reached the file.
    {
      fw::CRef<CPOIFile> reference = testing::ValueOf(CPOIFile::Open(Path("reference.ppi")));
      for (int s = done; s <= acknowledged; ++s)
        ASSERT_TRUE(testing::Ok(RunSession(*reference, s)));
    }
    const std::string earlier = Describe(Path("reference.ppi"));
    const std::string later = After(Path("reference.ppi"), acknowledged + 1);
    const std::string now = Describe(path);
    ASSERT_TRUE(now == earlier || now == later)
        << "round " << round << " after session " << acknowledged << ":\n"
        << now.substr(0, 2000);
    done = acknowledged + 1;
    if (now == later) {
      Put(Path("reference.ppi"), Bytes(Path("after.ppi")));
      ++done;
    } else {
      ++rounds_that_cut_a_session;
    }
  }
  EXPECT_GE(done, 5);
  EXPECT_GT(rounds_that_cut_a_session, 0);
}

}  // namespace
}  // namespace poi
