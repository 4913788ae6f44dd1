/*
 * Implements the rdb subcommands. build reads each .xml or .skn input into a key/value table named
 * after its file, using the installer's readers. It feeds every table to a ResourceDbWriter and
 * writes the packed bytes through an OutputFile, which is committed only after the whole write
 * succeeds. list, get and dump all go through Read, which opens the input with OpenDatabase and
 * walks its entries, opening each string table. Program() is the table that cli::Main dispatches
 * on.
 */
#include "rdb_commands.h"

#include <cctype>
#include <string>
#include <vector>

#include "cli/files.h"
#include "cli/text.h"
#include "formats/resource_db_writer.h"
#include "formats/tool_support.h"
#include "platform/host_file.h"
#include "source_files.h"
#include "storage/resource_database.h"

namespace rdb {
namespace {

using cli::Arguments;
using cli::Context;
using cli::Fail;

// Language and skin files are a few kilobytes; this keeps a mistaken input
// (a map, a disk image) from filling the memory.
constexpr uint64_t kLargestSource = 64ull << 20;

// The table name comes from this: "dir/klb_PND.skn" gives "klb_PND.skn". Only '/' counts as a
// separator, and a path without one is returned whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the tail of s is lowered, so suffix must be given in lower case: "K.XML" matches ".xml". A
// string shorter than suffix leaves an empty tail, which no non-empty suffix equals.
bool EndsWith(const std::string& s, const char* suffix) {
  const std::string tail = s.size() >= std::char_traits<char>::length(suffix)
                               ? s.substr(s.size() - std::char_traits<char>::length(suffix))
                               : std::string();
  std::string lower;
  for (char c : tail) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == suffix;
}

// One source file's table; false after a message.
bool ReadSource(const std::string& path, Context& context, formats::KeyValues* pairs) {
  const bool language = EndsWith(path, ".xml");
  if (!language && !EndsWith(path, ".skn")) {
    Fail(context, path + ": neither a language file (.xml) nor a skin (.skn)");
    return false;
  }
  platform::HostEntry facts;
  int error = 0;
  // The size is checked before reading, so an oversized file is refused without loading it. If the
  // stat fails or the path is a folder, the check is passed over and ReadWholeFile below reports
  // the error.
  if (platform::StatPath(path, &facts, &error) && !facts.directory &&
      static_cast<uint64_t>(facts.size) > kLargestSource) {
    Fail(context, path + ": " + cli::Count(static_cast<uint64_t>(facts.size), "byte") +
                      ", too large for a language or skin file");
    return false;
  }
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes, &error)) {
    Fail(context, "cannot read " + path + ": " + cli::SystemError(error));
    return false;
  }
  if (!language) {
    *pairs = SkinTable(bytes);
    return true;
  }
  std::vector<int> skipped;
  const platform::Status status = LanguageTable(bytes, pairs, &skipped);
  if (!status.ok()) {
    Fail(context, path + ": not a language file the installer can load: " + status.message());
    return false;
  }
  // Passed-over texts are only warnings on the error stream; the table is still built and the
  // build goes on.
  for (int line : skipped) {
    context.err << context.program->name << ": " << path << ": line " << line
                << ": a text without a key or a value is passed over, as the installer does\n";
  }
  return true;
}

// Every option and input is checked before the output is opened, and every input is read before
// anything is written. A refused input therefore returns without Commit and leaves an existing
// OUTPUT as it was.
int Build(const Arguments& args, Context& context) {
  const std::string& output_path = args.positional[0];
  const std::vector<std::string> inputs(args.positional.begin() + 1, args.positional.end());
  formats::BlockContainerOptions options;
  const int64_t block_size = args.Number("--block-size", options.block_size);
  // A power of two has a single bit set, so n & (n - 1) is zero: 4096 & 4095 is 0 and passes,
  // while 1000 & 999 is 992 and is refused. The 512 to 65536 range comes from the option table.
  if (block_size & (block_size - 1)) {
    return cli::UsageError(context,
                           "--block-size takes a power of two, not " + std::to_string(block_size));
  }
  options.block_size = static_cast<uint32_t>(block_size);
  // The option table already limits --codec to zlib, bitlz or mixed. Without --codec the options
  // keep their default codec.
  if (args.Has("--codec")) formats::ParseBlockCodec(args.Value("--codec").c_str(), &options.codec);
  for (const std::string& input : inputs) {
    if (input == "-")
      return cli::UsageError(context, "a table is named after its file, so - cannot be an input");
  }

  // The inputs are passed so that an output naming one of them can be refused. A failing open,
  // such as an existing file without --force, returns before any input is read.
  auto output = cli::OutputFile::Open(output_path, args.Has("--force"), context, inputs);
  if (!output.ok()) return Fail(context, output.status());
  formats::ResourceDbWriter writer;
  for (const std::string& input : inputs) {
    formats::KeyValues pairs;
    if (!ReadSource(input, context, &pairs)) return cli::kFailed;
    std::string why;
    if (!writer.AddStringTable(BaseName(input), pairs, &why))
      return Fail(context, input + ": " + why);
  }
  formats::BlockContainerStats stats;
  const std::vector<uint8_t> bytes = writer.Write(options, &stats);
  if (std::fwrite(bytes.data(), 1, bytes.size(), (*output)->file()) != bytes.size()) {
    return Fail(context, "cannot write " + (*output)->name() + ": " + cli::SystemError(errno));
  }
  // The database takes its name only here; a failed write above returns before this point.
  const platform::Status committed = (*output)->Commit();
  if (!committed.ok()) return Fail(context, committed);
  if (!context.quiet) {
    context.summary() << (*output)->name() << ": " << cli::Count(inputs.size(), "table") << ", "
                      << cli::Count(bytes.size(), "byte") << "; blocks: " << stats.zlib_blocks
                      << " zlib, " << stats.bit_lz_blocks << " bit LZ, " << stats.raw_blocks
                      << " raw\n";
  }
  return cli::kDone;
}

// Opens the database named by `input`; null after a message.
fw::CRef<fw::CResourceDatabase> OpenDatabase(const cli::InputFile& input, Context& context) {
  // The framework opens files by its own path form, so the host path is converted first; a failed
  // conversion is reported with its own status.
  const auto narrow = formats::FrameworkPath(input.path(), input.name());
  if (!narrow.ok()) {
    Fail(context, narrow.status());
    return nullptr;
  }
  fw::CRef<fw::CResourceDatabase> db(new fw::CResourceDatabase);
  if (const platform::Status opened =
          db->Open(fw::NarrowToWide(*narrow), fw::CResourceDatabase::kDefaultCacheBudget);
      !opened.ok()) {
    // Any refusal from Open, including a file that is no database at all, is reported as "not a
    // resource database", followed by the framework's reason.
    Fail(context, input.name() + ": not a resource database: " + opened.message());
    return nullptr;
  }
  return db;
}

// Control characters are escaped so that names and texts are printed visibly; get bypasses this
// for its text.
std::string Shown(const fw::CNarrowString& text) { return cli::Printable(text.View()); }

int Read(const Arguments& args, Context& context, const std::string& command) {
  auto input = cli::InputFile::Open(args.positional[0], context);
  if (!input.ok()) return Fail(context, input.status());
  fw::CRef<fw::CResourceDatabase> db = OpenDatabase(**input, context);
  if (!db) return cli::kFailed;
  const std::string file = (*input)->name();

  if (command == "get") {
    const fw::CNarrowString entry(args.positional[1].c_str());
    platform::Result<fw::CRef<fw::CStringTable>> table = db->OpenStringTable(entry);
    // kNotFound is told apart from other failures. A missing entry reads "has no entry", while any
    // other failure reports the framework's message.
    if (!table.ok() && table.status().code() == platform::StatusCode::kNotFound)
      return Fail(context, file + " has no entry " + args.positional[1]);
    if (!table.ok())
      return Fail(context, file + ": " + args.positional[1] + ": " + table.status().message());
    bool found = false;
    const fw::CNarrowString text =
        (*table)->Lookup(fw::CNarrowString(args.positional[2].c_str()), &found);
    if (!found)
      return Fail(context,
                  args.positional[1] + " in " + file + " has no key " + args.positional[2]);
    // The text itself, as stored: what a script asked for.
    context.out.write(text.Text(), text.Length());
    context.out << "\n";
    return cli::kDone;
  }

  // Only dump can have two positionals here: list takes exactly one, and get has returned above.
  const bool one = args.positional.size() == 2;
  // A missing entry is reported before dump prints the container layout, so a wrong name prints
  // nothing on standard output.
  if (one && !db->ContainsEntry(fw::CNarrowString(args.positional[1].c_str()))) {
    return Fail(context, file + " has no entry " + args.positional[1]);
  }
  if (command == "dump") {
    fw::CBlockStream* blocks = db->Blocks();
    uint64_t raw = 0, zlib = 0, bit_lz = 0;
    for (uint64_t i = 0; i < blocks->BlockCount(); ++i) {
      const int64_t stored = blocks->BlockOffset(i + 1) - blocks->BlockOffset(i);
      // A block stored in as many bytes as it decodes to is counted raw, such as a 4096-byte block
      // stored in 4096 bytes. Any other block is counted as bit LZ or zlib by its flag.
      if (stored == blocks->DecodedLength(i)) {
        ++raw;
      } else {
        ++(blocks->UsesBitLz(i) ? bit_lz : zlib);
      }
    }
    context.out << "version " << static_cast<unsigned>(blocks->Version()) << ", block size "
                << blocks->BlockSize() << ", content "
                << cli::Count(static_cast<uint64_t>(blocks->Size()), "byte") << ", "
                << cli::Count(blocks->BlockCount(), "block") << ": " << zlib << " zlib, " << bit_lz
                << " bit LZ, " << raw << " raw\n";
  }
  for (uint64_t e = 0; e < db->EntryCount(); ++e) {
    const fw::CNarrowString name = db->EntryName(e);
    // With an ENTRY given, every other entry is skipped. The match ignores case, so "klb_pnd.skn"
    // selects "klb_PND.skn".
    if (one &&
        fw::CNarrowString::Compare(name, fw::CNarrowString(args.positional[1].c_str()), false) != 0)
      continue;
    // Tables are checked when opened: a damaged one ends the listing.
    platform::Result<fw::CRef<fw::CStringTable>> opened = db->OpenStringTable(name);
    if (!opened.ok())
      return Fail(context, file + ": " + Shown(name) + ": " + opened.status().message());
    fw::CStringTable* table = opened->get();
    // list prints one line per entry: the name, a tab and its key count, such as "klb_PND.skn\t2
    // keys".
    if (command == "list") {
      context.out << Shown(name) << "\t" << cli::Count(table->KeyCount(), "key") << "\n";
      continue;
    }
    context.out << "[" << Shown(name) << "]\n";
    for (uint64_t k = 0; k < table->KeyCount(); ++k) {
      context.out << Shown(table->Key(k)) << "=" << Shown(table->TextOfKey(k)) << "\n";
    }
  }
  return cli::kDone;
}

int List(const Arguments& args, Context& context) { return Read(args, context, "list"); }
int Get(const Arguments& args, Context& context) { return Read(args, context, "get"); }
int Dump(const Arguments& args, Context& context) { return Read(args, context, "dump"); }

}  // namespace

// Each command row gives the name, summary, usage, help text, options, the least and most
// positionals, a field left at 0 and the handler. build takes OUTPUT and at least one FILE, list
// exactly one positional, get three, and dump one or two.
const cli::Program& Program() {
  static const cli::Program program = {
      "rdb",
      "builds, lists and reads packed resource databases (.rdb)",
      {
          {"build",
           "packs language files and skins into a database",
           "OUTPUT FILE... [--block-size N] [--codec zlib|bitlz|mixed] [--force]",
           "Each FILE, a language file (.xml) or a skin (.skn), becomes a string\n"
           "table named by its file name, holding what the installer reads from the\n"
           "loose file. Block size: a power of two from 512 to 65536 (default 4096);\n"
           "codec of the blocks: zlib, bitlz or mixed (the shorter per block, the\n"
           "default). OUTPUT - writes to the standard output; an existing OUTPUT is\n"
           "replaced only with --force.\n",
           {{.name = "--block-size", .values = 1, .low = 512, .high = 65536},
            {.name = "--codec", .values = 1, .choices = "zlib|bitlz|mixed"},
            {.name = "--force", .short_name = "-f"}},
           2,
           cli::kAnyNumber,
           0,
           Build},
          {"list", "prints every entry and its number of keys", "DATABASE", "", {}, 1, 1, 0, List},
          {"get",
           "prints the text stored under a key of an entry",
           "DATABASE ENTRY KEY",
           "The entry is found without regard to case; the key must match exactly.\n",
           {},
           3,
           3,
           0,
           Get},
          {"dump",
           "prints the container layout and every key=text of every entry (or of one)",
           "DATABASE [ENTRY]",
           "",
           {},
           1,
           2,
           0,
           Dump},
      },
      "Names and texts are printed with control characters escaped (\\n, \\x1b),\n"
      "except by get, which prints the text as stored.\n",
  };
  return program;
}

}  // namespace rdb
