/*
 * Checks how files are copied to the device: in blocks with progress reporting, through a part
 * file that replaces the destination only once the copy is whole, and across link resets, cancels
 * and local read faults. `Watcher` records every position a `CProgressRange` reports and can act
 * once, for example to cancel. `FakeUi` stands in for the copy list's form and retry question,
 * answering from a queue. Each test connects through the `LinkTest` fixture and checks the device
 * tree that `td_` exposes on the host.
 */
#include <unistd.h>

#include <functional>

#include "device_link_test_support.h"
#include "platform/faulty_file_system.h"

namespace pelquin {
namespace {

using fw::CNarrowString;

// Calls `act` on the nth notification (1-based) of a range.
struct Watcher : CProgressRange::Observer {
  // Each notification records the position first. The action runs only on the `act_at`-th call, so
  // with `act_at` left at 0 it never runs, because `calls` is at least 1 after the increment.
  void RangeChanged(CProgressRange& range) override {
    positions.push_back(range.Position());
    if (++calls == act_at && act) act(range);
  }
  std::vector<int64_t> positions;
  int calls = 0;
  int act_at = 0;
  // Runs at most once, on the `act_at`-th notification. Tests use it to set cancel while a copy is
  // in progress.
  std::function<void(CProgressRange&)> act;
};

// The copy list's form and question, answered from a list.
struct FakeUi : CCopyListUi {
  // Attaches the watcher and keeps the range, which `CloseProgress` needs, so `OpenProgress` must
  // be called first.
  void OpenProgress(CProgressRange& range) override {
    ++opened;
    range.AddObserver(&watcher);
    range_ = &range;
  }
  void CloseProgress() override {
    ++closed;
    range_->RemoveObserver(&watcher);
  }
  // Records which source was asked about and how many positions had been seen at that moment. An
  // empty `answers` queue counts as declining. `before_answer` runs after the answer is taken but
  // before it is returned, so a fault can be cleared before the retry starts.
  bool AskRetry(const CNarrowString& source) override {
    asked.emplace_back(source.Text());
    asked_at.push_back(watcher.positions.size());
    const bool retry = !answers.empty() && answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    if (before_answer) before_answer();
    return retry;
  }
  int opened = 0, closed = 0;
  std::vector<std::string> asked;
  std::vector<size_t> asked_at;
  std::vector<bool> answers;
  std::function<void()> before_answer;
  Watcher watcher;
  CProgressRange* range_ = nullptr;
};

// `Device` reads a file's contents through the test device tree. `Exists` checks the matching host
// path directly, so it also sees leftover part and old files.
class CopyTest : public LinkTest {
 protected:
  std::string Device(const std::string& relative) const { return td_.Read(relative); }
  bool Exists(const std::string& relative) const {
    return platform::PathExists(td_.Host(relative));
  }
};

TEST_F(CopyTest, WholeFilesArriveInBlocksWithTheirProgress) {
  CDeviceLink& link = Connected();
  // The sizes cover an empty file, one byte, exactly one block, one byte over a block, and a file
  // of several blocks.
  for (size_t size : {size_t{0}, size_t{1}, kCopyBlock, kCopyBlock + 1, size_t{200000}}) {
    const std::string data = Pattern(size);
    td_.Write("cards/Storage Card/Nuvexa/x.zdb", "previous");
    // The range starts at (5, 6). The checks below show that the copy resets it to run from 0 to
    // the file's byte count and leaves it at the end.
    fw::CRef<CProgressRange> range(new CProgressRange(5, 6));
    EXPECT_EQ(link.CopyFileToDevice(Local("x.zdb", data), "Storage Card\\Nuvexa\\x.zdb",
                                    range.get(), true),
              kCopyDone)
        << size;
    EXPECT_EQ(Device("cards/Storage Card/Nuvexa/x.zdb"), data) << size;
    EXPECT_EQ(range->Minimum(), 0);
    EXPECT_EQ(range->Maximum(), static_cast<int64_t>(size));
    EXPECT_EQ(range->Position(), static_cast<int64_t>(size));
  }
  // The destination folders `\New\Deep` do not exist yet, so this copy must create them. Device
  // paths outside "Storage Card" land under `root/`.
  EXPECT_EQ(link.CopyFileToDevice(Local("y", "y"), "\\New\\Deep\\y", nullptr, false), kCopyDone);
  EXPECT_EQ(Device("root/New/Deep/y"), "y");
  std::vector<platform::HostEntry> entries;
  platform::ListDirectory(td_.Host("cards/Storage Card/Nuvexa"), &entries);
  // Only `x.zdb` may remain: neither the part file nor the set-aside previous file is left behind.
  ASSERT_EQ(entries.size(), 1u) << "no part or replaced file stays behind";
}

TEST_F(CopyTest, AFailedCopyLeavesTheDestinationAsItWas) {
  CDeviceLink& link = Connected();
  const std::string target = "cards/Storage Card/Kelbrin/Kelbrin.rdb";
  const CNarrowString destination = "\\Storage Card\\Kelbrin\\Kelbrin.rdb";
  td_.Write(target, "the good one");
  const CNarrowString source = Local("Kelbrin.rdb", Pattern(200000));

  EXPECT_EQ(link.CopyFileToDevice(LocalPath("missing"), destination, nullptr, false),
            kCopyLocalFailed);
  EXPECT_EQ(Device(target), "the good one");

  platform::FaultyFileSystem faulty(platform::HostFileSystem());
  // The open and one read succeed and the next call fails, so the failure comes partway through
  // the file. The scoped block limits the fault to that single copy.
  faulty.FailAfter(2, platform::FsStatus::kIoError);  // the open and one read
  {
    platform::ScopedFileSystem scoped(faulty);
    EXPECT_EQ(link.CopyFileToDevice(source, destination, nullptr, false), kCopyLocalFailed);
  }
  EXPECT_EQ(Device(target), "the good one");

  fw::CRef<CProgressRange> range(new CProgressRange(0, 200000));
  Watcher cancel;
  cancel.act_at = 1;
  // Cancels on the very first progress notification. The copy must then report cancelled, keep the
  // old file and remove its part file.
  cancel.act = [](CProgressRange& r) { r.SetCancel(true); };
  range->AddObserver(&cancel);
  EXPECT_EQ(link.CopyFileToDevice(source, destination, range.get(), false), kCopyCancelled);
  EXPECT_EQ(Device(target), "the good one");
  EXPECT_FALSE(Exists(target + kPartSuffix));

  // A locked destination is refused, and stays.
  td_.WriteWaitingProgram("root/wait.exe");
  // Starting `wait.exe` keeps it open on the device. The lock test below shows that writing
  // `root/go` lets it finish.
  ASSERT_TRUE(link.StartProgram("\\wait.exe", ""));
  EXPECT_EQ(link.CopyFileToDevice(source, "\\wait.exe", nullptr, false), kCopyDeviceFailed);
  td_.Write("root/go", "");
  EXPECT_NE(Device("root/wait.exe"), Pattern(200000));
  EXPECT_FALSE(Exists("root/wait.exe.pqpart"));
  EXPECT_FALSE(Exists("root/wait.exe.pqold"));
}

TEST_F(CopyTest, NothingAtThePartNameIsWrittenThrough) {
  CDeviceLink& link = Connected();
  const std::string data = Pattern(70000);
  const CNarrowString source = Local("x.zdb", data);
  const std::string outside = local_ + "/outside";
  ASSERT_TRUE(platform::WriteFileAtomically(outside, "untouched"));
  // `kPartSuffix` is the suffix that the assertions elsewhere spell as ".pqpart".
  const std::string part = "cards/Storage Card/Nuvexa/x.zdb" + std::string(kPartSuffix);
  struct Case {
    const char* what;
    std::string plant_link_to;  // else a stale part file
    int result;
  } cases[] = {
      {"a link to a file outside the device", outside, kCopyDone},
      {"a stale part file", "", kCopyDone},
      // The device cannot remove a link it cannot see; the copy fails rather
      // than make the file the link leads to.
      {"a link that leads nowhere", local_ + "/made", kCopyDeviceFailed},
  };
  // Before each copy, the part name holds either a stale file or a symbolic link. Whatever is
  // there must be replaced, never written through: the outside file stays "untouched" and "made"
  // is never created.
  for (const Case& c : cases) {
    td_.Write("cards/Storage Card/Nuvexa/x.zdb", "previous");
    if (c.plant_link_to.empty()) {
      td_.Write(part, "half of an earlier copy");
    } else {
      ASSERT_EQ(symlink(c.plant_link_to.c_str(), td_.Host(part).c_str()), 0) << c.what;
    }
    EXPECT_EQ(link.CopyFileToDevice(source, "\\Storage Card\\Nuvexa\\x.zdb", nullptr, false),
              c.result)
        << c.what;
    EXPECT_TRUE(Device("cards/Storage Card/Nuvexa/x.zdb") ==
                (c.result == kCopyDone ? data : "previous"))
        << c.what;
    std::string kept;
    EXPECT_TRUE(platform::ReadWholeFile(outside, &kept));
    EXPECT_EQ(kept, "untouched") << c.what;
    EXPECT_FALSE(platform::PathExists(local_ + "/made")) << c.what;
    // Clears the part name so the next case starts with only what it plants itself.
    unlink(td_.Host(part).c_str());
  }
}

TEST_F(CopyTest, AResetReconnectsOnceAndTheFileArrivesWhole) {
  // `reset-write=2` makes the faulty library reset the link once during writing. The copy
  // reconnects, so the log shows two connects and the link ends connected.
  setenv("RAPI_FAULT", "reset-write=2", 1);
  CDeviceLink& link = Connected(KLB_RAPI_FAULTY_PATH);
  const std::string data = Pattern(200000);
  EXPECT_EQ(link.CopyFileToDevice(Local("x", data), "\\Storage Card\\x", nullptr, false),
            kCopyDone);
  EXPECT_EQ(Device("cards/Storage Card/x"), data);
  EXPECT_EQ(LogLines("rapi\tconnect"), 2);
  EXPECT_TRUE(link.connected());
}

TEST_F(CopyTest, TwoResetsInOneBlockFailTheFileAndLeaveNoPart) {
  // Two resets within the same block exceed the single reconnection. The file fails, while the
  // previous contents and the absence of a part file both hold.
  setenv("RAPI_FAULT", "reset-write=2,reset-write=3", 1);
  CDeviceLink& link = Connected(KLB_RAPI_FAULTY_PATH);
  td_.Write("cards/Storage Card/x", "previous");
  EXPECT_EQ(link.CopyFileToDevice(Local("x", Pattern(200000)), "\\Storage Card\\x", nullptr, false),
            kCopyDeviceFailed);
  EXPECT_EQ(Device("cards/Storage Card/x"), "previous");
  EXPECT_FALSE(Exists("cards/Storage Card/x.pqpart"));
}

TEST_F(CopyTest, AFailedReconnectionLeavesNoCallIntoTheLibrary) {
  // Somewhere in these runs the reconnection after the reset meets the cut.
  bool unloaded_once = false;
  // Moves the cut point from 1 to 20 so that some run cuts the link exactly while reconnecting
  // after the reset. Clearing `RAPI_FAULT_STATE` and making a fresh link gives each run a clean
  // start.
  for (int cut = 1; cut <= 20; ++cut) {
    const std::string spec = "reset-write=2,cut-after=" + std::to_string(cut);
    setenv("RAPI_FAULT", spec.c_str(), 1);
    unsetenv("RAPI_FAULT_STATE");
    link_ = fw::CRef<CDeviceLink>(new CDeviceLink({KLB_RAPI_FAULTY_PATH}));
    td_.Write("cards/Storage Card/x", "previous");
    const bool connected = link_->Connect() == ConnectResult::kConnected;
    const std::string data = Pattern(150000);
    const int result =
        link_->CopyFileToDevice(Local("x", data), "\\Storage Card\\x", nullptr, false);
    // Whatever the cut point, the result is either complete or a device failure. A failed connect
    // may never lead to success.
    EXPECT_TRUE(result == kCopyDone || result == kCopyDeviceFailed) << spec;
    EXPECT_TRUE(connected || result == kCopyDeviceFailed) << spec;
    if (result == kCopyDone) {
      EXPECT_EQ(Device("cards/Storage Card/x"), data) << spec;
    } else if (Exists("cards/Storage Card/x")) {
      EXPECT_EQ(Device("cards/Storage Card/x"), "previous") << spec;
    } else {
      // Cut between the two renames: the old file stands aside, whole.
      EXPECT_EQ(Device("cards/Storage Card/x.pqold"), "previous") << spec;
    }
    // Once the library has been unloaded, later calls must return failure without reaching it. At
    // least one cut point must produce that state.
    if (!link_->library_loaded()) {
      unloaded_once = true;
      EXPECT_FALSE(link_->FileExists("\\Storage Card\\x")) << spec;
      EXPECT_EQ(link_->CopyFileToDevice(Local("x", data), "\\y", nullptr, false),
                kCopyDeviceFailed);
    }
    link_.reset();
  }
  EXPECT_TRUE(unloaded_once);
}

TEST_F(CopyTest, AListCopiesInOrderUnderOneRange) {
  CDeviceLink& link = Connected();
  const std::vector<CNarrowString> sources = {Local("a", Pattern(70000, 'a')), Local("b", "b"),
                                              Local("c", Pattern(1000, 'c'))};
  const std::vector<CNarrowString> destinations = {"\\Storage Card\\Nuvexa\\a", "\\Storage Card\\b",
                                                   "\\Storage Card\\Nuvexa\\c"};
  // 71001 is the sum of the three sizes: 70000 + 1 + 1000.
  fw::CRef<CProgressRange> range(new CProgressRange(0, 71001));
  FakeUi ui;
  EXPECT_EQ(link.CopyList(*range, sources, destinations, ui), CopyListResult::kComplete);
  EXPECT_EQ(ui.opened, 1);
  EXPECT_EQ(ui.closed, 1);
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_EQ(range->Position(), 71001);
  EXPECT_EQ(Device("cards/Storage Card/Nuvexa/a"), Pattern(70000, 'a'));
  EXPECT_EQ(Device("cards/Storage Card/b"), "b");
  EXPECT_EQ(Device("cards/Storage Card/Nuvexa/c"), Pattern(1000, 'c'));
}

TEST_F(CopyTest, RetryStartsTheFileAgainFromItsPlaceInTheRange) {
  CDeviceLink& link = Connected();
  const std::vector<CNarrowString> sources = {Local("a", "aaaa"), Local("b", Pattern(200000)),
                                              Local("c", "cc")};
  const std::vector<CNarrowString> destinations = {"\\a", "\\b", "\\c"};
  // 200006 is 4 + 200000 + 2. After the retry the bar must still end exactly at this total.
  fw::CRef<CProgressRange> range(new CProgressRange(0, 200006));
  platform::FaultyFileSystem faulty(platform::HostFileSystem());
  platform::ScopedFileSystem scoped(faulty);
  FakeUi ui;
  ui.answers = {true};
  // a: open and one (short, so last) read; b: its open, one read, then the failure.
  faulty.FailAfter(4, platform::FsStatus::kIoError);
  // Clears the fault before the retry answer is returned, so the second attempt at `b` succeeds.
  ui.before_answer = [&] { faulty.FailAfter(-1); };
  EXPECT_EQ(link.CopyList(*range, sources, destinations, ui), CopyListResult::kComplete);
  ASSERT_EQ(ui.asked, std::vector<std::string>{sources[1].Text()});
  // Before the question the bar had moved into b; the retry starts at 4.
  const std::vector<int64_t>& seen = ui.watcher.positions;
  ASSERT_GT(seen.size(), ui.asked_at[0]);
  // Just before the question, the bar stood at a's 4 bytes plus the 65536 bytes of b's first read.
  // The next notification is 4, so the retry rewinds to b's start in the range.
  EXPECT_EQ(seen[ui.asked_at[0] - 1], 4 + 65536);
  EXPECT_EQ(seen[ui.asked_at[0]], 4);
  EXPECT_EQ(range->Position(), 200006);
  EXPECT_EQ(Device("root/b"), Pattern(200000));
}

TEST_F(CopyTest, DecliningOrCancellingStopsTheList) {
  CDeviceLink& link = Connected();
  // The missing second source prompts the question. Declining stops the list, so `c` is never
  // copied.
  const std::vector<CNarrowString> sources = {Local("a", "a"), LocalPath("missing"),
                                              Local("c", "c")};
  const std::vector<CNarrowString> destinations = {"\\a", "\\b", "\\c"};
  fw::CRef<CProgressRange> range(new CProgressRange(0, 2));
  FakeUi declining;
  declining.answers = {false};
  EXPECT_EQ(link.CopyList(*range, sources, destinations, declining), CopyListResult::kStopped);
  EXPECT_EQ(declining.closed, 1);
  EXPECT_FALSE(Exists("root/b"));
  EXPECT_FALSE(Exists("root/c"));

  FakeUi cancelling;
  cancelling.watcher.act_at = 1;
  cancelling.watcher.act = [](CProgressRange& r) { r.SetCancel(true); };
  // The range is reused, so its position is reset to 0. Cancelling on the first notification
  // leaves neither `x` nor `y` on the device, and the form is still closed once.
  range->SetPosition(0);
  EXPECT_EQ(link.CopyList(*range, {Local("x", "x"), Local("y", "y")}, {"\\x", "\\y"}, cancelling),
            CopyListResult::kCancelled);
  EXPECT_FALSE(Exists("root/x"));
  EXPECT_FALSE(Exists("root/y"));
  EXPECT_EQ(cancelling.closed, 1);
}

}  // namespace
}  // namespace pelquin
