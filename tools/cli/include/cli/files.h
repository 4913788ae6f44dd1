// The files a host command reads and writes.
//
// An output appears whole or not at all: it is written to a temporary file
// beside it (".NAME.XXXXXX") that replaces it only when the command commits
// it, so a failure midway leaves the old file as it was. An existing output
// is replaced only with --force, and an output is never one of the
// command's inputs. "-" is the standard input or output.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/program.h"
#include "platform/status.h"

namespace cli {

// Whether `a` and `b` are the same existing file (the same device and file
// number, whatever the names).
bool SameFile(const std::string& a, const std::string& b);

// A file to read by name. "-" is the standard input; it, and a pipe or a
// device named as a file, are copied to a temporary file for readers that
// need to seek; the copy goes with this object.
class InputFile {
 public:
  // Fails with the system's reason when `path` cannot be opened for
  // reading, and for a folder.
  static platform::Result<std::unique_ptr<InputFile>> Open(const std::string& path,
                                                           Context& context);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // What to open.
  const std::string& path() const { return path_; }
  // What to call it in messages: the path given, or "standard input".
  std::string name() const { return label_.empty() ? path_ : label_; }

 private:
  // `label` is set for a copy, which `path` then names.
  InputFile(std::string path, std::string label)
      : path_(std::move(path)), label_(std::move(label)) {}
  std::string path_;
  std::string label_;
};

class OutputFile {
 public:
  // Prepares to write `path`. Refused: an existing file without `force`, a
  // folder, and a file that is one of `inputs`. For "-" the command's output
  // goes to the standard output when committed (and summaries to the
  // standard error, see Context::summary).
  static platform::Result<std::unique_ptr<OutputFile>> Open(
      const std::string& path, bool force, Context& context,
      const std::vector<std::string>& inputs = {});
  // Removes the temporary file unless committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The temporary file, open for writing (and seeking).
  std::FILE* file() const { return file_; }
  // Its name, for writers that open files by name (they must not change
  // `file()` meanwhile).
  const std::string& temporary_path() const { return temporary_; }
  // What to call the output in messages.
  std::string name() const { return to_standard_output_ ? "standard output" : path_; }

  // Flushes the temporary file to the disk and renames it over the output
  // (keeping the mode of a file it replaces, else the mode a new file gets)
  // and syncs the folder; for "-", copies it to the standard output.
  // The temporary file is gone afterwards, whatever the result.
  platform::Status Commit();

 private:
  OutputFile() = default;
  void Discard();

  Context* context_ = nullptr;
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool to_standard_output_ = false;
};

}  // namespace cli
