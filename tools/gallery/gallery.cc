// gallery: one screen of every widget kind, styled by a skin (gallery --help).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/files.h"
#include "cli/program.h"
#include "cli/text.h"
#include "core/block_memory.h"
#include "gallery_screen.h"
#include "platform/display.h"
#include "platform/host_file.h"
#include "platform/input_script.h"
#include "platform/window.h"

namespace {

using cli::Context;
using cli::Fail;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable counts the same as an empty one.
  return value ? value : "";
}

// The screenshots the input script would write over; none when there is no
// script or it does not read (opening the display says why).
std::vector<std::string> ShotsInTheWay() {
  const std::string input = Environment("CEDEV_INPUT"), folder = Environment("CEDEV_SCREENSHOTS");
  std::vector<std::string> existing;
  // Without both a script and a screenshot folder there is nothing to overwrite.
  if (input.empty() || folder.empty()) return existing;
  // An unreadable script gives empty text here, and a script that does not parse yields an empty
  // list. Opening the display reports either case later.
  std::ifstream file(input, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  auto script = platform::ParseInputScript(text.str());
  if (!script.ok()) return existing;
  for (const platform::ScriptCommand& command : *script) {
    const std::string shot = folder + "/" + command.name + ".png";
    // Only shot commands whose PNG already exists in the folder are collected.
    if (command.kind == platform::ScriptCommand::kShot && platform::PathExists(shot))
      existing.push_back(shot);
  }
  return existing;
}

int RunGallery(const cli::Arguments& args, Context& context) {
  // With no positional argument, the sample 480x272 skin is used.
  const std::string skin =
      args.positional.empty() ? KLB_ASSETS_DIR "/skins/480x272/klb_PND.skn" : args.positional[0];
  // The skin is opened before the display, so a missing skin fails without opening a window.
  auto input = cli::InputFile::Open(skin, context);
  if (!input.ok()) return Fail(context, input.status());
  const std::vector<std::string> in_the_way = ShotsInTheWay();
  // Existing shots stop the run before the display opens, so nothing is replaced unless --force is
  // given.
  if (!in_the_way.empty() && !args.Has("--force")) {
    return Fail(context, cli::InTheWay(in_the_way, "shot"));
  }
  auto display =
      platform::OpenDisplayFromEnvironment(platform::ScreenWidth(), platform::ScreenHeight());
  if (!display.ok()) return Fail(context, "cannot show the gallery: " + display.status().message());
  platform::InstallDisplay(std::move(*display));

  const int status = fw::gallery::RunGallery((*input)->path());
  // Any status other than kDone is returned as it is, and the script check is skipped.
  if (status != cli::kDone) return status;
  // Script problems can only be known once the screen has closed, and only the first one is
  // quoted.
  const std::vector<std::string> problems = platform::CurrentDisplay()->ScriptProblems();
  if (!problems.empty()) {
    return Fail(context, "the input script went wrong (" + cli::Count(problems.size(), "problem") +
                             ", first: " + problems[0] + ")");
  }
  return cli::kDone;
}

// A single unnamed command whose handler is RunGallery, with --force (-f) as its only option.
const cli::Program kGallery = {
    "gallery",
    "one screen of every widget kind, styled by a skin",
    {{nullptr,
      "",
      "[SKIN] [--force]",
      "SKIN is a loose skin file (default: the sample skin for 480x272, the size\n"
      "the gallery is laid out for). The screen shows in an SDL window when there\n"
      "is a screen, or headless, driven by an input script; the system close (or\n"
      "the end of the script) ends it.\n"
      "\n"
      "  CEDEV_DISPLAY=sdl|headless   the display (default: sdl when there is a screen)\n"
      "  CEDEV_INPUT=FILE             the input script of a headless run\n"
      "  CEDEV_SCREENSHOTS=DIR        where its \"shot NAME\" lines write NAME.png\n"
      "\n"
      "Without a screen and a script, or with a script that has a bad line or a\n"
      "step that goes wrong, the gallery fails (status 1). Shots already in DIR\n"
      "are replaced only with --force.\n",
      {{.name = "--force", .short_name = "-f"}},
      0,
      1,
      0,
      RunGallery}},
};

}  // namespace

int main(int argc, char** argv) {
  // The framework's memory is started before any framework object is made.
  fw::MemoryStart();
  return cli::Main(kGallery, argc, argv);
}
