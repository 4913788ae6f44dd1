/*
 * Tests CInstallTask through SampleTask, whose steps append to a trail and count link closes. A
 * scripted forms backend answers the message boxes and records them in a transcript file. Each
 * test checks the result, the trail, the number of link closes, that the link ends disconnected,
 * and the transcript's message lines.
 */
#include "pelquin/install_task.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "interface_texts.h"
#include "platform/script_backend.h"

namespace pelquin {
namespace {

// Connects, then tries a step that fails `failures` times, asking each
// time, then ends in the way `ending` names.
class SampleTask final : public CInstallTask {
 public:
  enum Ending { kNormally, kWithError, kWithSilentError, kStopped };

  // The initial result is 4, the Pocket PC done status, and it is kept when the task ends
  // normally.
  SampleTask(TaskContext& context, int failures, Ending ending)
      : CInstallTask(TaskSettings{}, context, kExitPocketPcDone),
        failures_(failures),
        ending_(ending) {}

  void Start() override {
    trail += "start;";
    SetStep(&SampleTask::Connect);
  }
  int link_closes = 0;
  std::string trail;

 protected:
  void CloseLink() override { ++link_closes; }

 private:
  void Connect() {
    trail += "connect;";
    SetConnected(true);
    SetStep(&SampleTask::Work);
  }
  void Work() {
    trail += "work;";
    // The post-decrement makes the step ask `failures` times and then go on. With 2 failures, work
    // runs three times.
    if (failures_-- > 0) {
      AskRetryMessage(kNoDeviceFoundMessage);  // Retry runs this step again
      return;
    }
    switch (ending_) {
      case kNormally:
        FinalStep();
        break;
      case kWithError:
        ReportMessage(kNoCardMessage);
        break;
      case kWithSilentError:
        // Empty texts show no box, but the result is still -1.
        ReportError({}, {});
        break;
      case kStopped:
        Stop();
        break;
    }
  }

  int failures_;
  Ending ending_;
};

class InstallTaskTest : public ::testing::Test {
 protected:
  // The transcript file is named after the process id in the temp folder and is removed in the
  // destructor.
  InstallTaskTest()
      : log_(std::filesystem::temp_directory_path() / ("task-" + std::to_string(getpid()))) {}
  ~InstallTaskTest() override { std::filesystem::remove(log_); }

  // Runs a SampleTask answered by `script`; the transcript's message lines.
  std::string Run(const char* script, int failures, SampleTask::Ending ending, int32_t result,
                  const char* trail, int link_closes) {
    auto transcript = platform::Transcript::Open(log_.string());
    auto parsed = platform::UiScript::Parse(script);
    // The script answers the boxes in order. The transcript gets one tab-separated line per box:
    // kind, icon, buttons, title, text and answer.
    auto forms = platform::RecordedBackend(
        platform::ScriptBackend(std::move(parsed).value(), *transcript), *transcript);
    TaskContext context{"/nowhere\\", *english_, *forms};
    fw::CRef<SampleTask> task(new SampleTask(context, failures, ending));
    EXPECT_EQ(task->Run(), result) << script;
    EXPECT_EQ(task->trail, trail) << script;
    EXPECT_EQ(task->link_closes, link_closes) << script;
    EXPECT_FALSE(task->Connected());
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::AssetLanguage english_;
  std::filesystem::path log_;
};

TEST_F(InstallTaskTest, AStepRunsAgainUntilItMovesOnAndTheResultIsKept) {
  // No box is shown, FinalStep closes the link once and the initial result 4 is kept.
  EXPECT_EQ(Run("", 0, SampleTask::kNormally, 4, "start;connect;work;", 1), "");
}

TEST_F(InstallTaskTest, RetryRunsTheStepAgainAndCancelStopsWithZero) {
  const std::string question =
      "message\tstop\tretry-cancel\tNo device found\tNo device answers. Check that it is switched "
      "on and "
      "connected, then try again.\t";
  EXPECT_EQ(Run("answer retry\nanswer retry\n", 2, SampleTask::kNormally, 4,
                "start;connect;work;work;work;", 1),
            question + "retry\n" + question + "retry\n");
  // With 5 failures, the second answer cancels, so work runs twice, Stop gives 0 and FinalStep
  // closes the link.
  EXPECT_EQ(Run("answer retry\nanswer cancel\n", 5, SampleTask::kNormally, 0,
                "start;connect;work;work;", 1),
            question + "retry\n" + question + "cancel\n");
}

TEST_F(InstallTaskTest, AnErrorClosesTheLinkShowsTheStopBoxAndGivesMinusOne) {
  // ReportMessage closes the link, shows the stop box with OK and gives -1.
  EXPECT_EQ(Run("", 0, SampleTask::kWithError, -1, "start;connect;work;", 1),
            "message\tstop\tok\tNo storage card\tThe storage card with the navigation data was not "
            "found in the "
            "device. Insert it and start the installation again.\tok\n");
  EXPECT_EQ(Run("", 0, SampleTask::kWithSilentError, -1, "start;connect;work;", 1),
            "");  // no text: no box
}

TEST_F(InstallTaskTest, StopGivesZeroAndPassesTheFinalStep) {
  // Stop sets 0 and FinalStep closes the link once, with no box shown.
  EXPECT_EQ(Run("", 0, SampleTask::kStopped, 0, "start;connect;work;", 1), "");
}

}  // namespace
}  // namespace pelquin
