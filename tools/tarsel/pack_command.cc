// pack: the packed, read-only layout of a POI file.
#include "commands.h"
#include "formats/packed_poi_writer.h"
#include "platform/host_file.h"
#include "poi/container/container_file.h"
#include "poi/database/poi_file.h"
#include "poi/container/storage_error.h"

namespace tarsel_tool {
namespace {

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
  formats::BlockContainerOptions options;
  if (args.Has("--codec") && !formats::ParseBlockCodec(args.Value("--codec").c_str(), &options.codec)) {
    return Fail(context, "pack", "unknown codec \"" + args.Value("--codec") + "\" (zlib, bitlz or mixed)");
  }
  if (args.Has("--block-size")) {
    const std::string text = args.Value("--block-size");
    const unsigned long size = text.find_first_not_of("0123456789") == std::string::npos && text.size() < 7
                                   ? std::stoul(text)
                                   : 0;
    if (size < 16 || size > 65536 || (size & (size - 1)) != 0) {
      return Fail(context, "pack", "--block-size must be a power of two from 16 to 65536");
    }
    options.block_size = static_cast<uint32_t>(size);
  }
  if (NamedPpi(source) != NamedPpi(dest)) {
    return Fail(context, "pack", "SOURCE and DEST must both end in .ppi or both not (it decides how they are read)");
  }
  poi::ContainerHeader header;
  if (poi::CheckContainer(source, &header) == poi::ContainerCheck::kOk && header.layout != 0) {
    return Fail(context, "pack", source + ": packed already");
  }
  platform::Result<fw::CRef<poi::CStreamStore>> opened = poi::OpenContainer(source, true);
  if (!opened.ok()) return Fail(context, "pack", opened.status().ToString());
  poi::CStreamStore* streams = opened->get();
  std::vector<std::vector<uint8_t>> contents;
  try {
    for (int64_t s = 0; s <= streams->LastStream(); ++s) {
      const uint32_t stream = static_cast<uint32_t>(s);
      std::vector<uint8_t> bytes;
      if (streams->StreamExists(stream)) {
        bytes.resize(streams->StreamLength(stream));
        if (!bytes.empty()) streams->Read(stream, 0, static_cast<uint32_t>(bytes.size()), bytes.data());
      }
      contents.push_back(std::move(bytes));
    }
  } catch (const poi::CStorageError& e) {
    streams->Abandon();
    return Fail(context, "pack", e.what());
  }
  streams->Close();
  const std::vector<uint8_t> packed = formats::WritePackedPoiFile(contents, options);
  int code = 0;
  if (!platform::WriteFileAtomically(dest, std::string(packed.begin(), packed.end()), &code)) {
    return Fail(context, "pack", dest + ": " + platform::ErrorText(code));
  }
  context.out << "packed " << contents.size() << " streams into " << packed.size() << " bytes\n";
  return kDone;
}

}  // namespace tarsel_tool
