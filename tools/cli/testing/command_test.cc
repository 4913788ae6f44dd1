/*
 * Each test gets a fresh folder made by mkdtemp under the system's temporary folder, removed with
 * all its contents at tear-down. Run() expands "{DIR}" in each argument, clears the captured
 * outputs so Out() and Err() show only the latest run, and calls cli::Run with a new Context.
 */
#include "command_test.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace cli::testing {

namespace fs = std::filesystem;

void CommandTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "command_test.XXXXXX").string();
  // mkdtemp writes the generated name into `pattern` itself, so the folder's name is taken only
  // after the call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void CommandTest::TearDown() { fs::remove_all(dir_); }

int CommandTest::Run(const Program& program, std::vector<std::string> args,
                     const std::string& input) {
  for (std::string& a : args) a = Expand(a);
  std::istringstream in(input);
  out_.str("");
  err_.str("");
  Context context{in, out_, err_};
  return cli::Run(program, args, context);
}

std::string CommandTest::Expand(std::string text) const {
  for (size_t at; (at = text.find("{DIR}")) != std::string::npos;) text.replace(at, 5, dir_);
  return text;
}

void CommandTest::Write(const std::string& name, const std::string& data) const {
  fs::create_directories(fs::path(Path(name)).parent_path());
  std::ofstream(Path(name), std::ios::binary) << data;
}

std::string CommandTest::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  return data.str();
}

std::map<std::string, std::string> CommandTest::Tree(const std::string& folder) const {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(Path(folder))) {
    if (e.is_regular_file())
      tree[fs::relative(e.path(), Path(folder)).string()] = Read(fs::relative(e.path(), dir_));
  }
  return tree;
}

}  // namespace cli::testing
