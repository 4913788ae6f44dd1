// rdb: builds, lists and reads packed resource databases.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "formats/resource_db_writer.h"
#include "formats/tool_support.h"
#include "source_files.h"
#include "storage/resource_database.h"

namespace {

const char kUsage[] =
    "usage: rdb build OUT.rdb FILE... [--block-size N] [--codec zlib|bitlz|mixed]\n"
    "       rdb list FILE.rdb\n"
    "       rdb get FILE.rdb ENTRY KEY\n"
    "       rdb dump FILE.rdb [ENTRY]\n"
    "\n"
    "build   packs language files (.xml) and skin files (.skn) into a database;\n"
    "        each becomes a string table named by its file name. Block size:\n"
    "        a power of two from 512 to 65536 (default 4096); codec of the\n"
    "        blocks: zlib, bitlz or mixed (the shorter per block, default).\n"
    "list    prints every entry and its number of keys\n"
    "get     prints the text stored under KEY in ENTRY\n"
    "dump    prints the container layout and every key=text of every entry\n";

int Fail(const std::string& message) { return formats::ToolFail(message); }

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  }
  return true;
}

int Build(const std::vector<std::string>& args) {
  formats::BlockContainerOptions options;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--block-size" && i + 1 < args.size()) {
      char* end = nullptr;
      unsigned long v = std::strtoul(args[++i].c_str(), &end, 10);
      if (*end || v < 512 || v > 65536 || (v & (v - 1)))
        return Fail("block size must be a power of two from 512 to 65536: " + args[i]);
      options.block_size = static_cast<uint32_t>(v);
    } else if (args[i] == "--codec" && i + 1 < args.size()) {
      if (!formats::ParseBlockCodec(args[++i].c_str(), &options.codec))
        return Fail("codec must be zlib, bitlz or mixed: " + args[i]);
    } else if (args[i].rfind("--", 0) == 0) {
      return Fail("unknown option " + args[i] + "\n" + kUsage);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() < 2) return Fail(std::string("build needs OUT.rdb and at least one file\n") + kUsage);

  formats::ResourceDbWriter writer;
  for (size_t i = 1; i < files.size(); ++i) {
    formats::KeyValues pairs;
    std::string why;
    bool ok;
    if (EndsWith(files[i], ".xml")) {
      ok = rdb::ReadLanguageXml(files[i], &pairs, &why);
    } else if (EndsWith(files[i], ".skn")) {
      ok = rdb::ReadSkin(files[i], &pairs, &why);
    } else {
      return Fail(files[i] + ": neither a language file (.xml) nor a skin file (.skn)");
    }
    if (!ok) return Fail(why);
    if (!writer.AddStringTable(BaseName(files[i]), pairs, &why)) return Fail(files[i] + ": " + why);
  }
  formats::BlockContainerStats stats;
  std::vector<uint8_t> bytes = writer.Write(options, &stats);
  std::ofstream out(files[0], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return Fail("cannot write " + files[0]);
  std::printf("%s: %zu tables, %zu bytes, blocks: %llu zlib, %llu bit LZ, %llu raw\n", files[0].c_str(),
              files.size() - 1, bytes.size(), static_cast<unsigned long long>(stats.zlib_blocks),
              static_cast<unsigned long long>(stats.bit_lz_blocks), static_cast<unsigned long long>(stats.raw_blocks));
  return 0;
}

bool OpenDatabase(const std::string& path, fw::CResourceDatabase* db, std::string* why) {
  fw::CNarrowString narrow;
  if (!formats::HostToNarrow(path, &narrow)) {
    *why = path + ": path has characters outside code page 1252";
    return false;
  }
  if (!db->Open(fw::NarrowToWide(narrow), fw::CResourceDatabase::kDefaultCacheBudget, why)) {
    *why = path + ": " + *why;
    return false;
  }
  return true;
}

void PrintText(const fw::CNarrowString& text) { std::fwrite(text.Text(), 1, static_cast<size_t>(text.Length()), stdout); }

int Read(const std::string& command, const std::vector<std::string>& args) {
  size_t wanted = command == "get" ? 3 : 1;
  if (args.size() < wanted || args.size() > (command == "dump" ? 2u : wanted))
    return Fail("wrong number of arguments for " + command + "\n" + kUsage);
  fw::CRef<fw::CResourceDatabase> db(new fw::CResourceDatabase);
  std::string why;
  if (!OpenDatabase(args[0], db.get(), &why)) return Fail(why);

  if (command == "get") {
    fw::CRef<fw::CStringTable> table = db->OpenStringTable(fw::CNarrowString(args[1].c_str()), &why);
    if (!table) return Fail(db->ContainsEntry(fw::CNarrowString(args[1].c_str())) ? args[1] + ": " + why : "no entry " + args[1]);
    bool found = false;
    fw::CNarrowString text = table->Lookup(fw::CNarrowString(args[2].c_str()), &found);
    if (!found) return Fail("no key " + args[2] + " in " + args[1]);
    PrintText(text);
    std::putchar('\n');
    return 0;
  }

  if (args.size() == 2 && !db->ContainsEntry(fw::CNarrowString(args[1].c_str()))) return Fail("no entry " + args[1]);
  if (command == "dump") {
    fw::CBlockStream* blocks = db->Blocks();
    uint64_t raw = 0, zlib = 0, bit_lz = 0;
    for (uint64_t i = 0; i < blocks->BlockCount(); ++i) {
      int64_t stored = blocks->BlockOffset(i + 1) - blocks->BlockOffset(i);
      if (stored == blocks->DecodedLength(i)) {
        ++raw;
      } else {
        ++(blocks->UsesBitLz(i) ? bit_lz : zlib);
      }
    }
    std::printf("version %u, block size %u, content %lld bytes, %llu blocks: %llu zlib, %llu bit LZ, %llu raw\n",
                blocks->Version(), blocks->BlockSize(), static_cast<long long>(blocks->Size()),
                static_cast<unsigned long long>(blocks->BlockCount()), static_cast<unsigned long long>(zlib),
                static_cast<unsigned long long>(bit_lz), static_cast<unsigned long long>(raw));
  }
  for (uint64_t e = 0; e < db->EntryCount(); ++e) {
    fw::CNarrowString name = db->EntryName(e);
    if (args.size() == 2 && fw::CNarrowString::Compare(name, fw::CNarrowString(args[1].c_str()), false) != 0) continue;
    fw::CRef<fw::CStringTable> table = db->OpenStringTable(name, &why);
    if (!table) return Fail(std::string(name.View()) + ": " + why);
    std::printf(command == "list" ? "%s\t%llu keys\n" : "[%s]\n", name.Text(),
                static_cast<unsigned long long>(table->KeyCount()));
    if (command != "dump") continue;
    for (uint64_t k = 0; k < table->KeyCount(); ++k) {
      PrintText(table->Key(k));
      std::putchar('=');
      PrintText(table->TextOfKey(k));
      std::putchar('\n');
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return formats::RunTool(
      "rdb", kUsage, argc, argv,
      {{{"build"}, [](const std::string&, const std::vector<std::string>& args) { return Build(args); }},
       {{"list", "get", "dump"}, Read}});
}
