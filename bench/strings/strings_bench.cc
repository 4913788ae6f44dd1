// The core strings and arrays against std::string and std::vector on the
// same work, the kind the installer does while it reads skins, language files
// and package names:
//
//   Strings: for every line of a skin-like text, take key and value apart
//   (find, substring, trim), upper-case the key, read the value as an integer,
//   build a path from folder, key and suffix and turn its separators round;
//   keep the keys in an array, copy it (as results are handed on) and sort it.
//   Containers: append, insert near the front, remove, walk and sum integers;
//   an array of strings grown one by one and copied.
//
// Both sides are written the way a careful user of each would write them
// (std's upper-casing through a 256-entry table, as ours does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "core/array.h"
#include "core/string.h"

namespace {

constexpr int kLines = 4000;

const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    std::mt19937 rng(3);
    const char* elements[] = {"next_button", "previous_button", "title",
                              "banner",      "volume_slider",   "list_entry"};
    const char* suffixes[] = {"_POS_X", "_POS_Y", "_WIDTH", "_HEIGHT", "_FONT", "_COLOR"};
    std::vector<std::string> out;
    for (int i = 0; i < kLines; ++i) {
      out.push_back("  klb_" + std::string(elements[rng() % 6]) + std::to_string(i % 97) +
                    suffixes[rng() % 6] + " = " + std::to_string(rng() % 480) + "  ");
    }
    return out;
  }();
  return lines;
}

// --- strings -----------------------------------------------------------------

void StringsOurs(const std::vector<fw::CNarrowString>& lines, int64_t* sum) {
  fw::CRef<fw::CArray<fw::CNarrowString>> keys(new fw::CArray<fw::CNarrowString>);
  const fw::CNarrowString folder("\\Storage Card\\Kelbrin\\skins");
  const fw::CNarrowString backslash("\\"), slash("/");
  for (const fw::CNarrowString& line : lines) {
    const int equals = line.Find('=');
    fw::CNarrowString key = line.Substring(0, equals);
    fw::CNarrowString value = line.Tail(equals + 1);
    key.Trim(" \t");
    value.Trim(" \t");
    key.ToUpper();
    int32_t number = 0;
    if (value.ToInteger(&number)) *sum += number;
    fw::CNarrowString path = folder + backslash + key + ".bmp";
    path.ReplaceAll(backslash, slash);
    *sum += path.Length();
    keys->Append(key);
  }
  fw::CRef<fw::CArray<fw::CNarrowString>> copy(new fw::CArray<fw::CNarrowString>(keys->Count()));
  for (const fw::CNarrowString& key : *keys) copy->Append(key);
  std::sort(copy->begin(), copy->end());
  *sum += copy->Element(0).Length() + copy->Element(copy->Count() - 1).Length();
}

constexpr std::array<char, 256> kUpper = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return table;
}();

void TrimStd(std::string& s, const char* set) {
  const size_t first = s.find_first_not_of(set);
  if (first == std::string::npos) {
    s.clear();
    return;
  }
  s.erase(s.find_last_not_of(set) + 1);
  s.erase(0, first);
}

void ReplaceAllStd(std::string& s, const std::string& pattern, const std::string& replacement) {
  for (size_t at = s.find(pattern); at != std::string::npos;
       at = s.find(pattern, at + replacement.size())) {
    s.replace(at, pattern.size(), replacement);
  }
}

void StringsStd(const std::vector<std::string>& lines, int64_t* sum) {
  std::vector<std::string> keys;
  const std::string folder("\\Storage Card\\Kelbrin\\skins");
  const std::string backslash("\\"), slash("/");
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    TrimStd(key, " \t");
    TrimStd(value, " \t");
    for (char& c : key) c = kUpper[static_cast<unsigned char>(c)];
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (end != value.c_str() && *end == '\0') *sum += number;
    std::string path = folder + backslash + key + ".bmp";
    ReplaceAllStd(path, backslash, slash);
    *sum += static_cast<int64_t>(path.size());
    keys.push_back(key);
  }
  std::vector<std::string> copy;
  copy.reserve(keys.size());
  for (const std::string& key : keys) copy.push_back(key);
  std::sort(copy.begin(), copy.end());
  *sum += static_cast<int64_t>(copy.front().size() + copy.back().size());
}

// --- containers --------------------------------------------------------------

constexpr int kElements = 20000;

void ContainersOurs(const std::vector<fw::CNarrowString>& names, int64_t* sum) {
  fw::CRef<fw::CArray<int32_t>> numbers(new fw::CArray<int32_t>);
  for (int i = 0; i < kElements; ++i) numbers->Append(i * 7);
  for (int i = 0; i < 200; ++i) numbers->Insert(i % 16, i);
  for (int i = 0; i < 200; ++i) numbers->Remove(numbers->Count() / 2);
  for (int32_t n : *numbers) *sum += n;

  fw::CRef<fw::CArray<fw::CNarrowString>> strings(new fw::CArray<fw::CNarrowString>);
  for (const fw::CNarrowString& name : names) strings->Append(name);
  fw::CRef<fw::CArray<fw::CNarrowString>> copy(new fw::CArray<fw::CNarrowString>(strings->Count()));
  for (const fw::CNarrowString& s : *strings) copy->Append(s);
  for (const fw::CNarrowString& s : *copy) *sum += s.Length();
}

void ContainersStd(const std::vector<std::string>& names, int64_t* sum) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < kElements; ++i) numbers.push_back(i * 7);
  for (int i = 0; i < 200; ++i) numbers.insert(numbers.begin() + i % 16, i);
  for (int i = 0; i < 200; ++i)
    numbers.erase(numbers.begin() + static_cast<long>(numbers.size() / 2));
  for (int32_t n : numbers) *sum += n;

  std::vector<std::string> strings;
  for (const std::string& name : names) strings.push_back(name);
  std::vector<std::string> copy(strings);
  for (const std::string& s : copy) *sum += static_cast<int64_t>(s.size());
}

// Runs `work` over the lines as strings of type Text; the lines are copied in
// inside the peak-memory scope, as each side holds its own.
template <typename Text>
void Measure(benchmark::State& state, const char* name,
             void (*work)(const std::vector<Text>&, int64_t*), int64_t items) {
  bench::PeakMemoryScope peak(state, name);
  std::vector<Text> lines;
  for (const std::string& l : Lines()) lines.emplace_back(l.c_str());
  int64_t sum = 0;
  for (auto _ : state) work(lines, &sum);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_Strings_Ours(benchmark::State& state) {
  Measure<fw::CNarrowString>(state, __func__, StringsOurs, kLines);
}
void BM_Strings_Std(benchmark::State& state) {
  Measure<std::string>(state, __func__, StringsStd, kLines);
}
void BM_Containers_Ours(benchmark::State& state) {
  Measure<fw::CNarrowString>(state, __func__, ContainersOurs, kElements);
}
void BM_Containers_Std(benchmark::State& state) {
  Measure<std::string>(state, __func__, ContainersStd, kElements);
}

BENCHMARK(BM_Strings_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Strings_Std)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Containers_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Containers_Std)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Lines();
  bench::Initialize(&argc, argv, 3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
