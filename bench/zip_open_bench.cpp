// Opening archives of many entries: the central directory read, every name checked against the
// others (as the part names they spell) and every local header against its directory record.
// 50,000 entries is the most an archive may hold by default, opened from a file also with its
// directory out of the order of the entries' data; and a file of a deck of large pictures. The
// openings of files count the bytes read of them (read_bytes, a file's opening). And the reads
// of one opening of a file, entry by entry, as a deck's slides are read one at a time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/test/zip_file.h"
#include "base/zip.h"

namespace zip_open_bench {
namespace {

// An archive of `n` small stored entries named as a deck's parts are.
const std::string& archive_of(std::size_t n) {
  static std::string bytes;
  static std::size_t made = 0;
  if (made != n) {
    std::vector<std::string> names;
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) names.push_back("ppt/slides/_rels/slide" + std::to_string(i + 1) + ".xml.rels");
    std::vector<base::ZipWriteEntry> entries;
    for (const auto& name : names) entries.push_back({name, "x", true});
    bytes = base::zip_write_deterministic(entries).value();
    made = n;
  }
  return bytes;
}

void BM_OpenManyEntries(benchmark::State& state) {
  const std::string& bytes = archive_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(base::ZipArchive::open_bytes(bytes).value().entry_count());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenManyEntries)->Arg(50'000)->Unit(benchmark::kMillisecond);

// A file written once for the process, removed at its end.
std::filesystem::path bench_file(std::string_view stem, const std::string& bytes) {
  const auto file = std::filesystem::temp_directory_path() /
                    (std::string(stem) + "_" + std::to_string(::getpid()) + ".zip");
  const base::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  (void)base::write_all(out.get(), bytes);
  return file;
}

// The bytes this process has read so far (its read calls', whatever they read).
std::uint64_t read_bytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// Opens the archive of a file as a deck is, a new source each time; counts the bytes read.
void open_file_each_time(benchmark::State& state, const std::filesystem::path& path) {
  std::uint64_t read = 0;
  for (auto _ : state) {
    const std::uint64_t before = read_bytes();
    auto fd = base::open_regular_file(path);
    auto source = base::ZipSource::of_file(fd->release()).value();
    benchmark::DoNotOptimize(base::ZipArchive::open_source(std::move(source)).value().entry_count());
    read += read_bytes() - before;
  }
  state.counters["read_bytes"] =
      benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgIterations, benchmark::Counter::kIs1024);
}

// The same archive opened as a deck is: a new source each time, over the file kept open (0) or
// over its bytes in memory (1), so that where the archive ends is found for each opening.
void BM_OpenManyEntriesOfASource(benchmark::State& state) {
  static const std::string& bytes = archive_of(50'000);
  static const std::filesystem::path path = [] {
    auto file = bench_file("zip_open_bench_entries", bytes);
    std::atexit([] { std::filesystem::remove(path); });
    return file;
  }();
  if (state.range(0) == 0) {
    open_file_each_time(state, path);
  } else {
    const auto shared = std::make_shared<const std::string>(bytes);
    for (auto _ : state) {
      benchmark::DoNotOptimize(base::ZipArchive::open_source(base::ZipSource::of_bytes(shared)).value().entry_count());
    }
  }
  state.SetItemsProcessed(state.iterations() * 50'000);
}
BENCHMARK(BM_OpenManyEntriesOfASource)->ArgName("in_memory")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same 50,000 entries from a file whose directory lists them in another order than their data's.
void BM_OpenManyEntriesOutOfDataOrder(benchmark::State& state) {
  static const std::filesystem::path path = [] {
    auto file = bench_file("zip_open_bench_shuffled", base::test::zip_with_directory_shuffled(archive_of(50'000), 1));
    std::atexit([] { std::filesystem::remove(path); });
    return file;
  }();
  open_file_each_time(state, path);
  state.SetItemsProcessed(state.iterations() * 50'000);
}
BENCHMARK(BM_OpenManyEntriesOutOfDataOrder)->Unit(benchmark::kMillisecond);

// A file of a deck of 300 slides' markup (deflated, a few KiB each) and then a picture of
// 250 KB for each (stored, bytes that do not pack), 75 MB, as decks of photographs are.
void BM_OpenPictureDeck(benchmark::State& state) {
  static const std::filesystem::path path = [] {
    std::vector<std::string> names, data;
    for (int i = 1; i <= 300; ++i) {
      std::string markup;
      while (markup.size() < 6000) markup += "<p:sp><a:t>slide " + std::to_string(i) + " revenue</a:t></p:sp>";
      names.push_back("ppt/slides/slide" + std::to_string(i) + ".xml");
      data.push_back(std::move(markup));
      names.push_back("ppt/slides/_rels/slide" + std::to_string(i) + ".xml.rels");
      data.push_back("<Relationships><Relationship Id=\"rId1\" Target=\"../media/image" + std::to_string(i) +
                     ".png\"/></Relationships>");
    }
    std::uint32_t seed = 1;
    for (int i = 1; i <= 300; ++i) {
      std::string picture(250'000, '\0');
      for (char& c : picture) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
      names.push_back("ppt/media/image" + std::to_string(i) + ".png");
      data.push_back(std::move(picture));
    }
    std::vector<base::ZipWriteEntry> entries;
    for (std::size_t k = 0; k < names.size(); ++k) entries.push_back({names[k], data[k], k >= 600});
    auto file = bench_file("zip_open_bench_pictures", base::zip_write_package(entries).value());
    std::atexit([] { std::filesystem::remove(path); });
    return file;
  }();
  open_file_each_time(state, path);
}
BENCHMARK(BM_OpenPictureDeck)->Unit(benchmark::kMillisecond);

// A file of 2,000 slides' markup (deflated, a few KiB each) and as many pictures (stored, 64 KiB
// that do not pack), opened once; each iteration reads one slide and its picture, in turn.
void BM_ReadOneSlideOfAFile(benchmark::State& state) {
  static const std::filesystem::path path = [] {
    std::vector<std::string> names, data;
    std::uint32_t seed = 1;
    for (int i = 1; i <= 2000; ++i) {
      std::string markup;
      while (markup.size() < 6000) markup += "<p:sp><a:t>slide " + std::to_string(i) + " revenue</a:t></p:sp>";
      std::string picture(64 << 10, '\0');
      for (char& c : picture) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
      names.push_back("ppt/slides/slide" + std::to_string(i) + ".xml");
      data.push_back(std::move(markup));
      names.push_back("ppt/media/image" + std::to_string(i) + ".png");
      data.push_back(std::move(picture));
    }
    std::vector<base::ZipWriteEntry> entries;
    for (std::size_t k = 0; k < names.size(); ++k) entries.push_back({names[k], data[k], k % 2 == 1});
    const auto bytes = base::zip_write_package(entries).value();
    const auto file = std::filesystem::temp_directory_path() / ("zip_open_bench_" + std::to_string(::getpid()) + ".zip");
    const base::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    (void)base::write_all(out.get(), bytes);
    std::atexit([] { std::filesystem::remove(path); });
    return file;
  }();
  auto fd = base::open_regular_file(path);
  auto archive = base::ZipArchive::open_source(base::ZipSource::of_file(fd->release()).value()).value();
  std::uint64_t slide = 0;
  for (auto _ : state) {
    archive.restart_inflated_count();
    benchmark::DoNotOptimize(archive.read(2 * slide).value().size());
    benchmark::DoNotOptimize(archive.read(2 * slide + 1).value().size());
    slide = (slide + 1) % 2000;
  }
}
BENCHMARK(BM_ReadOneSlideOfAFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zip_open_bench
