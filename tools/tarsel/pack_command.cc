// pack: the packed, read-only layout of a POI file.
#include <cerrno>
#include <cstdio>

#include "cli/files.h"
#include "cli/text.h"
#include "commands.h"
#include "formats/packed_poi_writer.h"
#include "poi/container/container_file.h"
#include "poi/container/storage_error.h"
#include "poi/database/poi_file.h"

namespace tarsel_tool {
namespace {

// True when the last path component has an extension equal to ppi in any letter case, e.g.
// "a/b.Ppi"; in "a.ppi/b" the dot comes before a slash, so it is false.
bool NamedPpi(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext == "PPI";
}

}  // namespace

int RunPack(const Arguments& args, Context& context) {
  const std::string& source = args.positional[0];
  const std::string& dest = args.positional[1];
  if (!NamedPoiFile(source, context)) return kFailed;
  formats::BlockContainerOptions options;
  if (args.Has("--codec")) formats::ParseBlockCodec(args.Value("--codec").c_str(), &options.codec);
  if (args.Has("--block-size")) {
    const int64_t size = args.Number("--block-size", 0);
    // size & (size - 1) clears the lowest set bit, so it is zero only when one bit is set, e.g.
    // 4096 & 4095 is 0 but 3000 & 2999 is not.
    if ((size & (size - 1)) != 0)
      return cli::UsageError(context, "--block-size takes a power of two");
    options.block_size = static_cast<uint32_t>(size);
  }
  // Both names must agree, because the extension decides how each file is read.
  if (NamedPpi(source) != NamedPpi(dest)) {
    return cli::UsageError(
        context,
        "SOURCE and DEST must both end in .ppi or both not (it decides how they are read)");
  }
  poi::ContainerHeader header;
  // A source whose container check succeeds with a nonzero layout is packed already; when the
  // check does not succeed, OpenContainer below reports the error.
  if (poi::CheckContainer(source, &header) == poi::ContainerCheck::kOk && header.layout != 0) {
    return cli::Fail(context, source + ": packed already");
  }
  // DEST is opened before any reading, so an output refused here costs no work on the source.
  auto out = cli::OutputFile::Open(dest, args.Has("--force"), context, {source});
  if (!out.ok()) return cli::Fail(context, out.status());
  platform::Result<fw::CRef<poi::CStreamStore>> opened = poi::OpenContainer(source, true);
  if (!opened.ok()) return cli::Fail(context, opened.status());
  poi::CStreamStore* streams = opened->get();
  std::vector<std::vector<uint8_t>> contents;
  try {
    // Every stream number up to LastStream gets an entry, and missing streams get empty vectors,
    // so each stream keeps its number as its index in contents.
    for (int64_t s = 0; s <= streams->LastStream(); ++s) {
      const uint32_t stream = static_cast<uint32_t>(s);
      std::vector<uint8_t> bytes;
      if (streams->StreamExists(stream)) {
        bytes.resize(streams->StreamLength(stream));
        if (!bytes.empty())
          streams->Read(stream, 0, static_cast<uint32_t>(bytes.size()), bytes.data());
      }
      contents.push_back(std::move(bytes));
    }
  } catch (const poi::CStorageError& e) {
    // On a storage error the store is abandoned, not closed, before the failure is reported.
    streams->Abandon();
    return cli::Fail(context, e.what());
  }
  // The source is closed only once every stream is held in memory, and before the packed image is
  // built.
  streams->Close();
  const std::vector<uint8_t> packed = formats::WritePackedPoiFile(contents, options);
  // A short write fails with errno's text, and Commit is reached only after the whole packed image
  // was written.
  if (std::fwrite(packed.data(), 1, packed.size(), (*out)->file()) != packed.size()) {
    return cli::Fail(context, "cannot write " + (*out)->name() + ": " + cli::SystemError(errno));
  }
  if (const platform::Status committed = (*out)->Commit(); !committed.ok())
    return cli::Fail(context, committed);
  if (!context.quiet) {
    context.summary() << "packed " << cli::Count(contents.size(), "stream") << " into "
                      << (*out)->name() << " (" << cli::Count(packed.size(), "byte") << ")\n";
  }
  return kDone;
}

}  // namespace tarsel_tool
