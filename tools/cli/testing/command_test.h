// A fixture for tests of host commands: a scratch folder of its own, and
// commands run in the test's process with string streams.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/program.h"

namespace cli::testing {

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `program` with `args`, `input` as its standard input; "{DIR}" in
  // the arguments stands for the scratch folder. Returns the exit status.
  int Run(const Program& program, std::vector<std::string> args, const std::string& input = "");
  std::string Out() const { return out_.str(); }
  std::string Err() const { return err_.str(); }

  // `text` with "{DIR}" replaced by the scratch folder.
  std::string Expand(std::string text) const;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes a file below the scratch folder, making its folders.
  void Write(const std::string& name, const std::string& data) const;
  std::string Read(const std::string& name) const;
  // Every file below `folder` of the scratch folder: relative name -> content.
  std::map<std::string, std::string> Tree(const std::string& folder) const;

  std::string dir_;
  std::ostringstream out_, err_;
};

}  // namespace cli::testing
