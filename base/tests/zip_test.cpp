#include "base/test/zip_file.h"
#include "base/zip.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/fs.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"

namespace {

using base::ZipArchive;
using base::ZipLimits;
using base::ZipWriteEntry;

std::string write(std::vector<ZipWriteEntry> entries) {
  auto bytes = base::zip_write_deterministic(entries);
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes.value_or("");
}

// Offset of the n-th central directory header.
size_t central_header(const std::string& zip, int n = 0) {
  size_t at = zip.find(std::string("PK\x01\x02", 4));
  for (int i = 0; i < n && at != std::string::npos; ++i) at = zip.find(std::string("PK\x01\x02", 4), at + 4);
  EXPECT_NE(at, std::string::npos);
  return at;
}
void put_u16(std::string& zip, size_t at, uint16_t v) {
  zip[at] = static_cast<char>(v & 0xFF);
  zip[at + 1] = static_cast<char>(v >> 8);
}
void put_u32(std::string& zip, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Sets TZ for one scope and restores it.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(Zip, WrittenEntriesReadBackByNameAndIndex) {
  const std::string big(100'000, 'x');
  const std::string zip = write({{"a.txt", "alpha"}, {"dir/big.bin", big}, {"stored.txt", "kept as is", true}});
  auto archive = ZipArchive::open_bytes(zip);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->entry_count(), 3u);
  EXPECT_EQ(archive->read("a.txt").value(), "alpha");
  EXPECT_EQ(archive->read(1).value(), big);
  EXPECT_EQ(archive->read("stored.txt").value(), "kept as is");
  EXPECT_EQ(archive->read("missing").error(), "no entry missing");
  // Names are listed without opening (or inflating) any entry.
  EXPECT_EQ(archive->entry_name(0), "a.txt");
  EXPECT_EQ(archive->entry_name(2), "stored.txt");
  EXPECT_EQ(archive->entry_name(3), std::nullopt);
  EXPECT_EQ(archive->entry_name(UINT64_MAX), std::nullopt);
  auto entry = archive->open_entry(1);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name(), "dir/big.bin");
  EXPECT_EQ(entry->declared_size(), big.size());
  EXPECT_EQ(archive->inflated(), 5u + big.size() + 10u);
}

TEST(Zip, DeterministicWriteIsTheSameAcrossRunsAndTimeZones) {
  const std::vector<ZipWriteEntry> entries = {{"[Content_Types].xml", "<Types/>"}, {"ppt/a.xml", "<a/>"}};
  std::string utc, tokyo, again;
  {
    ZoneScope zone("UTC");
    utc = write(entries);
    again = write(entries);
  }
  {
    ZoneScope zone("JST-9");
    tokyo = write(entries);
  }
  EXPECT_EQ(utc, again);
  EXPECT_EQ(utc, tokyo);
  // Every local header carries DOS time 0 and date 1980-01-01.
  size_t at = 0;
  int headers = 0;
  while ((at = utc.find(std::string("PK\x03\x04", 4), at)) != std::string::npos) {
    EXPECT_EQ(utc.substr(at + 10, 4), std::string("\0\0\x21\0", 4));
    at += 4;
    ++headers;
  }
  EXPECT_EQ(headers, 2);
  EXPECT_EQ(write({}), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(Zip, LimitsRefuseWithClearErrors) {
  const std::string zeros(200'000, '\0');
  const std::string zip = write({{"bomb.bin", zeros}, {"small.txt", "ok"}});

  // The entry declares 10 bytes but inflates to 200,000: refused one byte past its size.
  std::string lying = zip;
  put_u32(lying, central_header(lying) + 24, 10);
  auto archive = ZipArchive::open_bytes(lying);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->read("bomb.bin").error(), "bomb.bin: inflates to more than the 10 bytes it declares");
  EXPECT_EQ(archive->inflated(), 11u);
  EXPECT_EQ(archive->read("small.txt").value(), "ok");

  // Limits that the declared size is already past are refused before anything is inflated.
  struct Case {
    const char* what;
    const std::string& archive;
    ZipLimits limits;
    std::string error;
  };
  const Case cases[] = {
      {"entry", zip, {.max_entry_size = 1000}, "bomb.bin: declares 200000 bytes, more than the limit of 1000"},
      {"archive total", zip, {.max_inflated = 150'000},
       "bomb.bin: declares 200000 bytes: the archive inflates to more than 150000 bytes in all"},
      {"allowance", zip, {.inflate_allowance = 1000},
       "bomb.bin: declares 200000 bytes: the archive inflates to more than " + std::to_string(zip.size() + 1000) +
           " bytes in all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto opened = ZipArchive::open_bytes(c.archive, c.limits);
    ASSERT_TRUE(opened) << opened.error();
    const auto read = opened->read(0);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with(c.error)) << read.error();
    EXPECT_EQ(opened->inflated(), 0u);
    EXPECT_EQ(opened->read("small.txt").value(), "ok");
  }
  // No ratio is a limit: 9 MiB of zeros packs at a thousand to one, as a flat uncompressed
  // picture does, and reads whole within the budget; the same entry past the budget is refused.
  const std::string flat = write({{"flat.bmp", std::string(9 << 20, '\0')}, {"small.txt", "ok"}});
  ASSERT_GT((9u << 20) / flat.size(), 1000u);
  auto opened = ZipArchive::open_bytes(flat);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->read(0).value(), std::string(9 << 20, '\0'));
  EXPECT_EQ(opened->inflated(), 9u << 20);
  EXPECT_TRUE(ZipArchive::open_bytes(flat, {.inflate_allowance = 8 << 20})->read(0).error().starts_with(
      "flat.bmp: declares 9437184 bytes: the archive inflates to more than "));

  ZipLimits few;
  few.max_entries = 1;
  EXPECT_EQ(ZipArchive::open_bytes(zip, few).error(), "too many entries (2)");
  few.max_entries = 2;
  EXPECT_TRUE(ZipArchive::open_bytes(zip, few));
}

// A stop requested on the limits' token refuses every later read.
TEST(Zip, AStoppedReadEndsWithItsOwnText) {
  const std::string zip = write({{"a.txt", "alpha"}, {"b.txt", "beta"}});
  std::stop_source stop;
  auto archive = ZipArchive::open_bytes(zip, {.stop = stop.get_token()});
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->read(0).value(), "alpha");
  stop.request_stop();
  auto entry = archive->open_entry(1);
  ASSERT_TRUE(entry) << entry.error();
  const auto got = entry->read_bounded(1000);
  EXPECT_EQ(got.limit, base::ZipLimit::stopped);
  EXPECT_EQ(got.error, "the read was stopped");
  EXPECT_EQ(archive->read(1).error(), "b.txt: the read was stopped");
}

TEST(Zip, DamagedEntriesGiveTheReadersMessage) {
  const std::string zip = write({{"a.txt", "alpha beta gamma"}});
  struct Case {
    const char* what;
    size_t field;  // offset in the central header
    uint32_t value;
    bool wide;
    const char* open_error;  // empty: opens, the read fails
    const char* read_error;
  };
  const Case cases[] = {
      {"checksum", 16, 0x12345678, true, "", "a.txt: CRC error"},
      {"method", 10, 12, false, "Compression method not supported", ""},
      {"encrypted", 8, 1, false, "No password provided", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = zip;
    const size_t at = central_header(bad) + c.field;
    if (c.wide) {
      put_u32(bad, at, c.value);
    } else {
      put_u16(bad, at, static_cast<uint16_t>(c.value));
    }
    auto archive = ZipArchive::open_bytes(bad);
    ASSERT_TRUE(archive) << archive.error();
    auto entry = archive->open_entry(0);
    if (*c.open_error) {
      ASSERT_FALSE(entry);
      EXPECT_EQ(entry.error(), c.open_error);
      continue;
    }
    ASSERT_TRUE(entry) << entry.error();
    const auto got = entry->read_bounded(1000);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.inflated, 16u);  // counted though the read failed
    EXPECT_EQ(archive->read(0).error(), c.read_error);
  }
  EXPECT_EQ(ZipArchive::open_bytes(std::string_view("PK")).error(), "Not a zip archive");
}

// A declared size larger than the entry costs no more than the bytes the entry holds; one
// smaller than the entry ends the read at the size plus one byte. After a size proved wrong the
// archive's other entries still read.
TEST(Zip, WrongDeclaredSizesNeverCostMoreThanTheBytesHeld) {
  const std::string text = "alpha beta gamma";
  const std::string zip = write({{"a.txt", text}, {"b.txt", "second entry"}});
  for (const uint32_t declared : {0u, 10u, 20u, 100'000u, 1'000'000u}) {
    SCOPED_TRACE(declared);
    std::string bad = zip;
    put_u32(bad, central_header(bad) + 24, declared);
    auto archive = ZipArchive::open_bytes(bad);
    ASSERT_TRUE(archive) << archive.error();
    auto entry = archive->open_entry(0);
    ASSERT_TRUE(entry) << entry.error();
    const auto got = entry->read_bounded(1000);
    if (declared < text.size()) {
      EXPECT_EQ(got.limit, base::ZipLimit::declared);
      EXPECT_EQ(got.error, "inflates to more than the " + std::to_string(declared) + " bytes it declares");
      EXPECT_EQ(got.inflated, declared + 1);
      EXPECT_TRUE(got.bytes.empty());
    } else {
      EXPECT_FALSE(got.error) << *got.error;
      EXPECT_EQ(std::string(got.bytes.begin(), got.bytes.end()), text);
      EXPECT_EQ(got.inflated, text.size());
      EXPECT_LT(got.bytes.capacity(), 1000u);
    }
    EXPECT_EQ(archive->read(1).value(), "second entry");
  }
}

// The byte and text forms of a bounded read: the same bytes, at most cap + 1 of them, each
// counted into the archive's total; an entry reads once.
TEST(Zip, BoundedReadsInBothForms) {
  const std::string big(200'000, 'x');  // several inflate blocks
  const std::string zip = write({{"big.txt", big}});
  auto archive = ZipArchive::open_bytes(zip);
  ASSERT_TRUE(archive) << archive.error();
  for (const std::uint64_t cap : {std::uint64_t{10}, std::uint64_t{70'000}, std::uint64_t{1'000'000}}) {
    SCOPED_TRACE(cap);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(big.size(), cap + 1));
    auto as_bytes = archive->open_entry(0);
    ASSERT_TRUE(as_bytes) << as_bytes.error();
    const auto bytes = as_bytes->read_bounded(cap);
    EXPECT_FALSE(bytes.error);
    EXPECT_EQ(bytes.inflated, want);
    EXPECT_EQ(std::string(bytes.bytes.begin(), bytes.bytes.end()), big.substr(0, want));
    EXPECT_TRUE(as_bytes->read_bounded(cap).error);

    auto as_text = archive->open_entry(0);
    ASSERT_TRUE(as_text) << as_text.error();
    const auto before = archive->inflated();
    const auto text = as_text->read_bounded_text(cap);
    EXPECT_FALSE(text.error);
    EXPECT_EQ(text.bytes, big.substr(0, want));
    EXPECT_EQ(archive->inflated() - before, want);
    EXPECT_TRUE(as_text->read_bounded_text(cap).error);
  }
}

// Text that packs at a few to one, as markup does: words drawn from a small list.
std::string wordy_text(std::size_t size) {
  static constexpr std::string_view kWords[] = {"<a:t>", "revenue ", "margin", "</a:t>", " q3", "=\"12\" ", "cost"};
  std::string out;
  std::uint32_t state = 12345;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    out += kWords[(state >> 16) % std::size(kWords)];
    out += std::to_string((state >> 8) % 1000);
  }
  return out;
}

// An entry copied from its place in another archive goes in packed the same way (the same
// packed bytes, however well they pack), and a new entry that would pack past the ratio is
// stored; the rest is deflated.
TEST(Zip, PackageWriterKeepsPackingsAndStoresWhatPacksTooWell) {
  const std::string flat(1 << 20, '\0');
  const std::string text = wordy_text(64 << 10);
  using pelnor::testing::ZipFixtureEntry;
  const std::string original = pelnor::testing::zip_fixture_bytes({
      ZipFixtureEntry{.name = "flat.bin", .data = flat, .deflate = true},
      ZipFixtureEntry{.name = "kept.xml", .data = text, .deflate = false},
      ZipFixtureEntry{.name = "text.xml", .data = text, .deflate = true},
  });
  const auto read = pelnor::testing::zip_fixture_packings(original);
  ASSERT_EQ(read.size(), 3u);
  ASSERT_TRUE(read[0].deflated);
  ASSERT_FALSE(read[1].deflated);
  ASSERT_GT(flat.size() / read[0].packed_size, 100u);
  auto source = ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(original)));
  ASSERT_TRUE(source) << source.error();
  std::vector<base::ZipEntryPlace> places;
  for (std::uint64_t i = 0; i < 3; ++i) {
    const auto place = source->place(i);
    ASSERT_TRUE(place);
    places.push_back(*place);
  }

  // (The bytes of a copied entry are not read: they stand for what it must read back as.)
  const std::vector<ZipWriteEntry> entries = {
      {"flat.bin", flat, false, &places[0]}, {"kept.xml", text, false, &places[1]},
      {"text.xml", text, true, &places[2]},  {"new-flat.bin", flat},
      {"new-text.xml", text},                {"new-stored.xml", text, true},
  };
  struct Case {
    std::uint64_t max_ratio;
    std::vector<bool> deflated;
  };
  const Case cases[] = {{100, {true, false, true, false, true, false}}, {0, {true, false, true, true, true, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_ratio);
    const auto written = base::zip_write_package(entries, {.max_deflate_ratio = c.max_ratio});
    ASSERT_TRUE(written) << written.error().reason;
    const auto back = pelnor::testing::zip_fixture_packings(*written);
    ASSERT_EQ(back.size(), entries.size());
    auto archive = ZipArchive::open_bytes(*written);
    ASSERT_TRUE(archive) << archive.error();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(back[i].name);
      EXPECT_EQ(back[i].name, entries[i].name);
      EXPECT_EQ(archive->read(i).value_or("?"), entries[i].bytes);
      EXPECT_EQ(back[i].deflated, c.deflated[i]);
      // Copied, not deflated again: this writer's own stream of the same bytes differs.
      if (entries[i].place) {
        EXPECT_EQ(back[i].packed_size, read[i].packed_size);
        EXPECT_EQ(back[i].packed_crc, read[i].packed_crc);
      }
    }
    EXPECT_NE(back[4].packed_crc, read[2].packed_crc);
  }
}

// The bytes a file descriptor's file holds, read from its start.
std::string file_bytes(int fd) {
  std::string out;
  char block[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n <= 0) return out;
    out.append(block, static_cast<std::size_t>(n));
    at += n;
  }
}

// Written into a file, a package is the bytes it would be in memory: entries copied from their
// places pass through in blocks (a part of several blocks among them), checked as they pass,
// and a place whose bytes are not the ones its directory describes fails the write, naming it.
TEST(Zip, PackageWriterToAFileWritesWhatItWouldHoldAndChecksCopiedEntries) {
  const std::string large = wordy_text(3 << 20);
  const std::string text = wordy_text(64 << 10);
  using pelnor::testing::ZipFixtureEntry;
  const std::string original = pelnor::testing::zip_fixture_bytes({
      ZipFixtureEntry{.name = "large.xml", .data = large, .deflate = true},
      ZipFixtureEntry{.name = "stored.bin", .data = large, .deflate = false},
      ZipFixtureEntry{.name = "caf\xc3\xa9.xml", .data = text, .deflate = true},
      // Packed at a thousand to one: its few packed bytes inflate in many blocks.
      ZipFixtureEntry{.name = "flat.bin", .data = std::string(9 << 20, '\0'), .deflate = true},
  });
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged);
    std::string source_bytes = original;
    auto archive = ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(original)));
    ASSERT_TRUE(archive) << archive.error();
    std::vector<base::ZipEntryPlace> places;
    for (std::uint64_t i = 0; i < archive->entry_count(); ++i) places.push_back(archive->place(i).value());
    if (damaged) {
      // One byte of the stored entry's second block turned, in the bytes the places copy from.
      source_bytes[places[1].offset + (1 << 20) + 7] ^= 0x20;
      const auto source = base::ZipSource::of_bytes(std::make_shared<const std::string>(source_bytes));
      for (auto& place : places) place.source = source;
    }
    const std::vector<ZipWriteEntry> entries = {
        {"large.xml", {}, false, &places[0]}, {"stored.bin", {}, false, &places[1]},
        {"caf\xc3\xa9.xml", {}, false, &places[2]}, {"new.xml", text},
        {"new-stored.xml", text, true}, {"flat.bin", {}, false, &places[3]},
    };
    const auto in_memory = base::zip_write_package(entries);
    const int fd = ::memfd_create("package", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto to_file = base::zip_write_package_to(fd, entries);
    const std::string in_file = file_bytes(fd);
    ::close(fd);
    if (damaged) {
      ASSERT_FALSE(in_memory);
      ASSERT_FALSE(to_file);
      for (const base::ZipWriteFailure& failed : {in_memory.error(), to_file.error()}) {
        EXPECT_EQ(failed.entry, std::optional<std::size_t>(1));
        EXPECT_TRUE(failed.place_mismatch);
        EXPECT_EQ(failed.reason, "packed bytes other than its directory's checksum and size");
      }
      continue;
    }
    ASSERT_TRUE(in_memory) << in_memory.error().reason;
    ASSERT_TRUE(to_file) << to_file.error().reason;
    EXPECT_EQ(in_file, *in_memory);
    auto back = ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(in_file)));
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->entry_count(), entries.size());
    EXPECT_EQ(back->read(0).value_or("?"), large);
    EXPECT_EQ(back->read(1).value_or("?"), large);
    EXPECT_EQ(back->read("caf\xc3\xa9.xml").value_or("?"), text);
    EXPECT_EQ(back->read(4).value_or("?"), text);
    EXPECT_EQ(back->read(5).value_or("?"), std::string(9 << 20, '\0'));
    // The copies keep their packing, CRC and packed size.
    for (std::size_t i = 0; i < places.size(); ++i) {
      const auto copied = back->place(i < 3 ? i : 5);
      EXPECT_EQ(copied ? copied->packed_size : 0, places[i].packed_size);
      EXPECT_EQ(copied ? copied->crc : 0, places[i].crc);
      EXPECT_EQ(copied && copied->deflated, places[i].deflated);
    }
  }
}

// The archive with every `from` in its names (local and central headers alike) turned into
// `to`, of the same length: a way to two entries of one name that the writer would refuse.
std::string renamed(std::string zip, std::string_view from, std::string_view to) {
  for (size_t at = zip.find(from); at != std::string::npos; at = zip.find(from, at + to.size())) {
    zip.replace(at, from.size(), to);
  }
  return zip;
}

// Two entries of one part name are read differently by different programs (the first here,
// the last elsewhere), so the archive is refused; names compare as part names do.
// A file's deflated entries are inflated to be checked once: a copy that inflated one notes it for
// the file as it is, the package writer notes the entries of the file it writes, and a file
// changed since (another modification time) is checked again.
TEST(Zip, DeflatedEntriesAreCheckedOnceForTheirFile) {
  pelnor::testing::TempDir dir;
  const std::string text = wordy_text(2 << 20);
  using pelnor::testing::ZipFixtureEntry;
  const auto first = dir.path() / "first.zip", second = dir.path() / "second.zip";
  std::ofstream(first, std::ios::binary) << pelnor::testing::zip_fixture_bytes(
      {ZipFixtureEntry{.name = "a.xml", .data = text, .deflate = true},
       ZipFixtureEntry{.name = "b.bin", .data = text.substr(0, 1000), .deflate = false}});
  const auto open = [](const std::filesystem::path& path) {
    auto fd = base::open_regular_file(path);
    EXPECT_TRUE(fd);
    auto source = base::ZipSource::of_file(fd->release());
    EXPECT_TRUE(source);
    auto archive = ZipArchive::open_source(*source);
    EXPECT_TRUE(archive) << archive.error();
    return std::move(*archive);
  };
  const auto archive = open(first);
  const base::ZipEntryPlace place = archive.place(0).value(), stored = archive.place(1).value();
  EXPECT_FALSE(base::zip_checked_crc(place));
  const std::vector<ZipWriteEntry> entries = {{"a.xml", {}, false, &place},
                                              {"b.bin", {}, false, &stored}};
  {
    const base::UniqueFd out(::open(second.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(base::zip_write_package_to(out.get(), entries));
  }
  EXPECT_EQ(base::zip_checked_crc(place), base::zip_packed_crc(place));
  const auto written = open(second);
  const base::ZipEntryPlace copied = written.place(0).value();
  EXPECT_EQ(base::zip_checked_crc(copied), base::zip_packed_crc(copied));
  EXPECT_TRUE(base::zip_check_place(copied));
  struct timespec later[2] = {{0, UTIME_OMIT}, {4'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), later, 0), 0);
  EXPECT_FALSE(base::zip_checked_crc(open(second).place(0).value()));
}

// A copied entry whose packed bytes fail their check is written anew from the bytes given
// instead, where the write had reached, and the package reads back whole.
TEST(Zip, APlaceThatFailsItsCheckIsReplacedWhereTheWriteReachedIt) {
  const std::string text = wordy_text(3 << 20);
  using pelnor::testing::ZipFixtureEntry;
  std::string bytes = pelnor::testing::zip_fixture_bytes({ZipFixtureEntry{.name = "a.bin", .data = text, .deflate = false}});
  bytes[bytes.find(text.substr(0, 64)) + (2 << 20)] ^= 0x20;  // in the copy's third block
  auto archive = ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(bytes)));
  ASSERT_TRUE(archive) << archive.error();
  const base::ZipEntryPlace place = archive->place(0).value();
  const std::vector<ZipWriteEntry> entries = {{"first.xml", "<a/>"}, {"a.bin", {}, true, &place}, {"last.xml", "<b/>"}};
  std::vector<std::size_t> asked;
  const base::ZipReplacement instead = [&](std::size_t i) -> std::optional<std::string_view> {
    asked.push_back(i);
    return text;
  };
  const auto in_memory = base::zip_write_package(entries, {}, instead);
  ASSERT_TRUE(in_memory) << in_memory.error().reason;
  const int fd = ::memfd_create("package", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(base::zip_write_package_to(fd, entries, {}, instead));
  EXPECT_EQ(file_bytes(fd), *in_memory);
  ::close(fd);
  EXPECT_EQ(asked, (std::vector<std::size_t>{1, 1}));
  auto back = ZipArchive::open_bytes(*in_memory);
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->entry_count(), 3u);
  EXPECT_EQ(back->read("a.bin").value_or("?"), text);
  EXPECT_EQ(back->read("last.xml").value_or("?"), "<b/>");
}

// A place read in order without being held: its bytes, what is skipped, and its check at the end.
TEST(Zip, APlaceStreamReadsInOrderAndChecksTheWhole) {
  const std::string text = wordy_text(1 << 20);
  using pelnor::testing::ZipFixtureEntry;
  for (const bool deflate : {false, true}) {
    SCOPED_TRACE(deflate);
    const std::string good = pelnor::testing::zip_fixture_bytes({ZipFixtureEntry{.name = "a", .data = text, .deflate = deflate}});
    auto archive = ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(good)));
    ASSERT_TRUE(archive) << archive.error();
    const base::ZipEntryPlace place = archive->place(0).value();
    base::ZipPlaceStream stream(place);
    std::string head(10, '\0'), later(10, '\0');
    ASSERT_TRUE(stream.read(head.size(), head.data()));
    ASSERT_TRUE(stream.skip(500'000));
    ASSERT_TRUE(stream.read(later.size(), later.data()));
    EXPECT_EQ(head, text.substr(0, 10));
    EXPECT_EQ(later, text.substr(500'010, 10));
    EXPECT_TRUE(stream.finish());
    EXPECT_FALSE(base::ZipPlaceStream(place).skip(text.size() + 1));
    // A poked byte, and (deflated) a stream cut short.
    std::string poked = good;
    poked[static_cast<std::size_t>(place.offset + place.packed_size / 2)] ^= 0x55;
    base::ZipEntryPlace damaged = place;
    damaged.source = base::ZipSource::of_bytes(std::make_shared<const std::string>(poked));
    const auto finished = base::ZipPlaceStream(damaged).finish();
    ASSERT_FALSE(finished);
    if (!deflate) {
      EXPECT_EQ(finished.error().reason, "CRC error");
    }
    EXPECT_FALSE(base::zip_check_place(damaged));
    if (deflate) {
      base::ZipEntryPlace cut = place;
      cut.packed_size /= 2;
      EXPECT_EQ(base::ZipPlaceStream(cut).finish().error().reason, "its packed data is damaged");
    }
  }
}

// A package of more entries than the plain end record counts ends with the ZIP64 records, which
// readers take: every entry is found where the directory says.
TEST(Zip, PackageWriterCountsPastThePlainEndRecordInZip64) {
  std::vector<std::string> names;
  for (int i = 0; i < 70'000; ++i) names.push_back("e" + std::to_string(i));
  std::vector<ZipWriteEntry> entries;
  for (const std::string& name : names) entries.push_back({name, name, true});
  const auto written = base::zip_write_package(entries);
  ASSERT_TRUE(written) << written.error().reason;
  EXPECT_NE(written->find(std::string_view("PK\x06\x06", 4)), std::string::npos);
  ZipLimits limits;
  limits.max_entries = 100'000;
  auto archive = ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(*written)), limits);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->entry_count(), 70'000u);
  EXPECT_EQ(archive->read("e69999").value_or("?"), "e69999");
  EXPECT_TRUE(archive->place(69'999));
}

// An entry past 4 GiB, copied from a sparse file of zeros through a pipe whose reader keeps only
// the archive's first and last bytes (all between are the entry's zeros): the entry's sizes, the
// offset of the entry after it and the directory's place are written in their ZIP64 fields, and
// the archive rebuilt as a sparse file reads back with them.
TEST(Zip, PackageWriterGivesSizesAndOffsetsPast4GiBTheirZip64Fields) {
  constexpr std::uint64_t kBig = (4ull << 30) + 4096;
  constexpr std::size_t kKept = 1 << 20;
  pelnor::testing::TempDir dir;
  const auto zeros_path = dir.path() / "zeros", rebuilt_path = dir.path() / "rebuilt.zip";
  {
    base::UniqueFd zeros(::open(zeros_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(zeros);
    ASSERT_EQ(::ftruncate(zeros.get(), static_cast<off_t>(kBig)), 0);
  }
  // The CRC-32 of kBig zeros, from that of 4096 by doubling.
  const std::string page(4096, '\0');
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(page.data()), 4096);
  uLong four_gib = crc;
  for (std::uint64_t n = 4096; n < (4ull << 30); n *= 2) four_gib = crc32_combine64(four_gib, four_gib, n);
  crc = crc32_combine64(four_gib, crc, 4096);

  auto opened = base::open_regular_file(zeros_path);
  ASSERT_TRUE(opened);
  auto source = base::ZipSource::of_file(opened->release());
  ASSERT_TRUE(source);
  const base::ZipEntryPlace place{*source, 0, kBig, kBig, static_cast<std::uint32_t>(crc), false, std::nullopt};
  const std::vector<ZipWriteEntry> entries = {
      {"ppt/media/big.bin", {}, false, &place},
      {"ppt/after.xml", "<after/>"},
  };

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  base::UniqueFd read_end(ends[0]), write_end(ends[1]);
  ::fcntl(write_end.get(), F_SETPIPE_SZ, 1 << 20);
  // The reader keeps the first MiB, passes the bulk of the entry's bytes to /dev/null unread, and
  // keeps the rest.
  std::string head, tail;
  std::uint64_t total = 0;
  std::thread reader([&] {
    std::string block(kKept, '\0');
    const auto take = [&](std::string& into, std::uint64_t most) {
      while (most > 0) {
        const ssize_t got = ::read(read_end.get(), block.data(), std::min<std::uint64_t>(most, block.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        into.append(block.data(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
        most -= static_cast<std::uint64_t>(got);
      }
    };
    take(head, kKept);
    base::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    for (std::uint64_t left = kBig - kKept; left > 0 && null;) {
      const ssize_t moved = ::splice(read_end.get(), nullptr, null.get(), nullptr, std::min<std::uint64_t>(left, 1 << 20), 0);
      if (moved < 0 && errno == EINTR) continue;
      if (moved <= 0) break;
      total += static_cast<std::uint64_t>(moved);
      left -= static_cast<std::uint64_t>(moved);
    }
    take(tail, ~std::uint64_t{0});
  });
  const auto written = base::zip_write_package_to(write_end.get(), entries);
  write_end.reset();
  reader.join();
  ASSERT_TRUE(written) << written.error().reason;
  ASSERT_GT(total, kBig);

  {
    base::UniqueFd rebuilt(::open(rebuilt_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(rebuilt);
    ASSERT_EQ(::ftruncate(rebuilt.get(), static_cast<off_t>(total)), 0);
    ASSERT_EQ(::pwrite(rebuilt.get(), head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::pwrite(rebuilt.get(), tail.data(), tail.size(), static_cast<off_t>(total - tail.size())),
              static_cast<ssize_t>(tail.size()));
  }
  EXPECT_NE(tail.find(std::string_view("PK\x06\x06", 4)), std::string::npos);  // the ZIP64 end record
  auto again = base::open_regular_file(rebuilt_path);
  ASSERT_TRUE(again);
  auto rebuilt = base::ZipSource::of_file(again->release());
  ASSERT_TRUE(rebuilt);
  auto archive = ZipArchive::open_source(*rebuilt);
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_EQ(archive->entry_count(), 2u);
  const auto big = archive->place(0);
  ASSERT_TRUE(big);
  EXPECT_EQ(archive->entry_name(0), "ppt/media/big.bin");
  EXPECT_EQ(big->size, kBig);
  EXPECT_EQ(big->packed_size, kBig);
  EXPECT_EQ(big->crc, static_cast<std::uint32_t>(crc));
  EXPECT_EQ(big->offset, 30u + 17 + 20);  // past the local header and its ZIP64 sizes
  const auto after = archive->place(1);
  ASSERT_TRUE(after);
  EXPECT_GT(after->offset, kBig);
  EXPECT_EQ(archive->read("ppt/after.xml").value_or("?"), "<after/>");
}

TEST(Zip, TwoEntriesOfOnePartNameAreRefused) {
  const struct {
    const char* name;
    std::string first, second;
    std::string error;  // empty: the archive opens
  } cases[] = {
      {"the same name", "ppt/slides/slide1.xml", "ppt/slides/slide1.xml", "duplicate entry (ppt/slides/slide1.xml)"},
      {"names that differ in ASCII case", "ppt/slides/slide1.xml", "PPT/Slides/Slide1.xml",
       "duplicate entry (PPT/Slides/Slide1.xml)"},
      {"a leading slash", "ppt/a.xml", "/ppt/a.xml", "duplicate entry (/ppt/a.xml)"},
      // Names that spell the same part: backslashes, "." and ".." segments, doubled slashes.
      {"backslashes", "ppt/slides/slide1.xml", "ppt\\slides\\slide1.xml", "duplicate entry (ppt\\slides\\slide1.xml)"},
      {"a \"..\" segment", "ppt/slides/slide1.xml", "ppt/slides/../slides/slide1.xml",
       "duplicate entry (ppt/slides/../slides/slide1.xml)"},
      {"a \"..\" segment, the twin first", "ppt/x/../Slides/slide1.xml", "ppt/slides/slide1.xml",
       "duplicate entry (ppt/slides/slide1.xml)"},
      {"\".\" segments and a doubled slash", "ppt/a.xml", "./ppt//./a.xml", "duplicate entry (./ppt//./a.xml)"},
      {"a backslash and a leading slash", "ppt/a.xml", "/ppt\\a.xml", "duplicate entry (/ppt\\a.xml)"},
      {"other names", "ppt/slides/slide1.xml", "ppt/slides/slide2.xml", ""},
      {"dots inside a name", "ppt/a..b.xml", "ppt/a.b.xml", ""},
      {"a \"..\" that spells another part", "ppt/slides/slide1.xml", "ppt/slides/../slide1.xml", ""},
      {"a folder entry twice", "ppt/slides/", "ppt/slides/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer refuses a name twice: the second is written under a stand-in of its length.
    const std::string stand_in = std::string(c.second.size() - 1, 'Q') + c.second.back();
    const std::string zip = renamed(write({{c.first, "first"}, {stand_in, "second"}}), stand_in, c.second);
    auto archive = ZipArchive::open_bytes(zip);
    if (c.error.empty()) {
      ASSERT_TRUE(archive) << archive.error();
      EXPECT_EQ(archive->entry_count(), 2u);
    } else {
      ASSERT_FALSE(archive);
      EXPECT_EQ(archive.error(), c.error);
    }
  }
}

// An entry that its local header names otherwise is read by that name elsewhere (or refused):
// the archive is refused, from bytes and from a file alike; an entry of a ZIP64 archive is
// found by its ZIP64 offset.
TEST(Zip, AnEntryNamedOtherwiseInItsLocalHeaderIsRefused) {
  std::string zip = write({{"ppt/a.xml", "first"}, {"ppt/b.xml", "second"}});
  EXPECT_TRUE(ZipArchive::open_bytes(zip));
  // The central directory's name of the second entry, after both local headers.
  const size_t central = zip.find("ppt/b.xml", central_header(zip, 1));
  ASSERT_NE(central, std::string::npos);
  zip.replace(central, 9, "ppt/c.xml");
  EXPECT_EQ(ZipArchive::open_bytes(zip).error(), "entry named otherwise in its local header (ppt/c.xml)");
  pelnor::testing::TempDir dir;
  std::ofstream(dir.path() / "a.zip", std::ios::binary) << zip;
  EXPECT_EQ(base::test::open_zip_file(dir.path() / "a.zip").error(), "entry named otherwise in its local header (ppt/c.xml)");

  // The second entry's local header found by a ZIP64 offset: 0xFFFFFFFF in its central record
  // and the offset in its ZIP64 extra field.
  std::string zip64 = write({{"ppt/a.xml", "first"}, {"ppt/b.xml", "second"}});
  const size_t record = central_header(zip64, 1);
  const auto put = [&](size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) zip64[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const auto get32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(zip64[at + i]);
    return v;
  };
  ASSERT_EQ(zip64[record + 30], 0);  // no extra field yet
  const uint32_t offset = get32(record + 42);
  std::string extra("\x01\x00\x08\x00", 4);
  for (int i = 0; i < 8; ++i) extra += static_cast<char>((uint64_t{offset} >> (8 * i)) & 0xFF);
  zip64.insert(record + 46 + 9, extra);
  put(record + 30, extra.size(), 2);
  put(record + 42, 0xFFFFFFFFu, 4);
  const size_t end = zip64.rfind(std::string("PK\x05\x06", 4));
  put(end + 12, get32(end + 12) + extra.size(), 4);
  auto opened = ZipArchive::open_bytes(zip64);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->read("ppt/b.xml").value(), "second");
  zip64.replace(record + 46, 9, "ppt/c.xml");
  EXPECT_EQ(ZipArchive::open_bytes(zip64).error(), "entry named otherwise in its local header (ppt/c.xml)");
}

// A file that holds a second whole archive after a first is refused, whatever the sizes (the
// archive library alone takes the first when both end records lie in its last 64 KiB, and other
// programs read the last); a shorter archive written over a longer one without cutting the file
// leaves bytes that are no archive after its end, and is read to that end. Both in memory and
// in a file.
TEST(Zip, AFileOfTwoArchivesIsRefusedAndTrailingBytesAreReadPast) {
  using pelnor::testing::ZipFixtureEntry;
  const auto archive_of = [](int entries, std::size_t size, std::string_view tag) {
    std::vector<ZipFixtureEntry> list{{.name = "list.xml", .data = std::string(tag) + std::to_string(entries)}};
    for (int i = 0; i < entries; ++i) list.push_back({.name = "e" + std::to_string(i), .data = wordy_text(size)});
    return pelnor::testing::zip_fixture_bytes(list);
  };
  const std::string longer = archive_of(14, 4 << 10, "longer"), shorter = archive_of(10, 4 << 10, "shorter");
  std::string over = longer;
  over.replace(0, shorter.size(), shorter);
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> first_entry;  // none: refused
    std::uint64_t entries = 0;
  };
  const Case cases[] = {
      {"two small archives", archive_of(2, 100, "a") + archive_of(3, 100, "b"), std::nullopt},
      {"a second archive past 64 KiB of the first's end", archive_of(2, 100, "a") + archive_of(3, 40 << 10, "b"),
       std::nullopt},
      {"a shorter archive over a longer one", over, "shorter10", 11},
      {"one archive", shorter, "shorter10", 11},
  };
  pelnor::testing::TempDir dir;
  for (const Case& c : cases) {
    for (const bool in_file : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (in_file ? " in a file" : " in memory"));
      std::shared_ptr<const base::ZipSource> source;
      if (in_file) {
        const auto path = dir.path() / "a.zip";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        auto fd = base::open_regular_file(path);
        ASSERT_TRUE(fd);
        source = base::ZipSource::of_file(fd->release()).value();
      } else {
        source = base::ZipSource::of_bytes(std::make_shared<const std::string>(c.bytes));
      }
      auto archive = ZipArchive::open_source(source);
      if (!c.first_entry) {
        ASSERT_FALSE(archive);
        EXPECT_EQ(archive.error(), "Not a zip archive");
        EXPECT_EQ(base::zip_archive_end(*source), c.bytes.size());
        continue;
      }
      ASSERT_TRUE(archive) << archive.error();
      EXPECT_EQ(archive->entry_count(), c.entries);
      EXPECT_EQ(archive->read("list.xml").value(), *c.first_entry);
      EXPECT_EQ(base::zip_archive_end(*source), shorter.size());
    }
  }
}

// Archives opened over one file source each read at their own place: two threads reading two
// of them at once read every entry right.
TEST(Zip, TwoArchivesOfOneFileReadRightOnTwoThreads) {
  pelnor::testing::TempDir dir;
  const auto path = dir.path() / "a.zip";
  using pelnor::testing::ZipFixtureEntry;
  std::vector<std::string> data;
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 24; ++i) data.push_back(wordy_text(96 << 10) + std::to_string(i));
  for (int i = 0; i < 24; ++i) {
    entries.push_back({.name = "e" + std::to_string(i), .data = data[i], .deflate = i % 2 == 0});
  }
  std::ofstream(path, std::ios::binary) << pelnor::testing::zip_fixture_bytes(entries);
  auto fd = base::open_regular_file(path);
  ASSERT_TRUE(fd);
  const auto source = base::ZipSource::of_file(fd->release());
  ASSERT_TRUE(source);
  const auto reads = [&](std::vector<std::string>& wrong) {
    for (int round = 0; round < 20; ++round) {
      auto archive = ZipArchive::open_source(*source);
      if (!archive) {
        wrong.push_back(archive.error());
        continue;
      }
      for (std::uint64_t i = 0; i < archive->entry_count(); ++i) {
        auto got = archive->read(i);
        if (!got || *got != data[i]) wrong.push_back(got ? "e" + std::to_string(i) + " read otherwise" : got.error());
      }
    }
  };
  std::vector<std::string> wrong_a, wrong_b;
  {
    std::jthread a([&] { reads(wrong_a); });
    std::jthread b([&] { reads(wrong_b); });
  }
  EXPECT_TRUE(wrong_a.empty()) << wrong_a.size() << " reads went wrong, the first: " << wrong_a.front();
  EXPECT_TRUE(wrong_b.empty()) << wrong_b.size() << " reads went wrong, the first: " << wrong_b.front();
}

TEST(Zip, OpensFiles) {
  pelnor::testing::TempDir dir;
  const auto path = dir.path() / "a.zip";
  std::ofstream(path, std::ios::binary) << write({{"x", "y"}});
  auto archive = base::test::open_zip_file(path);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->read("x").value(), "y");
  const auto missing = dir.path() / "none.zip";
  EXPECT_EQ(base::test::open_zip_file(missing).error(), "cannot open " + missing.string() + ": No such file");
}

}  // namespace

namespace {

// Opening an archive over a source read through a file system's reads: the archive library's
// and the header walk's small reads are served from a window read ahead, so the open takes a
// few reads of the source, not one for each header; and the local headers are walked once, by
// the first opening of a source, whose later openings read none of them.
TEST(Zip, AnArchiveOverASourceOpensInAFewReadsWalkingItsHeadersOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("ppt/slides/_rels/slide" + std::to_string(i + 1) + ".xml.rels");
  std::vector<ZipWriteEntry> entries;
  for (const auto& name : names) entries.push_back({name, "x", true});
  const auto bytes = std::make_shared<const std::string>(write(entries));
  const std::uint64_t headers_end = central_header(*bytes);
  int reads = 0;
  std::uint64_t header_bytes = 0;  // read of the entries, before the central directory
  const auto source = base::ZipSource::of_reads(bytes->size(), [&](std::uint64_t offset, std::size_t n, char* out) {
    ++reads;
    if (offset < headers_end) header_bytes += std::min<std::uint64_t>(n, headers_end - offset);
    std::copy_n(bytes->data() + offset, n, out);
    return 0;
  });
  {
    auto zip = ZipArchive::open_source(source);
    ASSERT_TRUE(zip) << zip.error();
    EXPECT_EQ(zip->read(4999).value(), "x");
  }
  EXPECT_LT(reads, 40);
  EXPECT_LT(header_bytes, headers_end + headers_end / 2);
  const std::uint64_t first = header_bytes;
  auto again = ZipArchive::open_source(source);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->place(4999));
  EXPECT_EQ(header_bytes, first);
}

}  // namespace

namespace {

// What opening an archive over a source reads of it, and what reading entries after reads: the
// end search, the central directory and each local header, not a window of the data after each
// header, whatever the sizes of the entries and whatever order the directory lists them in.
// Twice what reading each of those once comes to is the bound (the archive library reads the
// end and the directory again); an archive of small entries still opens in a few reads.
TEST(Zip, AnArchiveOverASourceReadsAboutWhatItUses) {
  std::vector<std::string> names, data;
  std::uint32_t seed = 7;
  const auto noise = [&](std::size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
  };
  // Slides' markup (deflated, a few hundred bytes packed) each beside a picture of 128 KiB that
  // does not pack (stored).
  for (int i = 1; i <= 100; ++i) {
    std::string markup;
    while (markup.size() < 3000) markup += "<p:sp><a:t>slide " + std::to_string(i) + " revenue</a:t></p:sp>";
    names.push_back("ppt/slides/slide" + std::to_string(i) + ".xml");
    data.push_back(std::move(markup));
    names.push_back("ppt/media/image" + std::to_string(i) + ".png");
    data.push_back(noise(128 << 10));
  }
  std::vector<ZipWriteEntry> entries;
  for (std::size_t k = 0; k < names.size(); ++k) entries.push_back({names[k], data[k], k % 2 == 1});
  const std::string pictures = write(entries);
  std::vector<std::string> small_names;
  for (int i = 0; i < 3000; ++i) small_names.push_back("ppt/slides/_rels/slide" + std::to_string(i + 1) + ".xml.rels");
  std::vector<ZipWriteEntry> small;
  for (const auto& name : small_names) small.push_back({name, "x", true});
  const std::string smalls = write(small);

  struct Case {
    const char* what;
    std::string bytes;
    bool few_reads;
  };
  const Case cases[] = {
      {"large entries", pictures, false},
      {"large entries, directory out of data order", base::test::zip_with_directory_shuffled(pictures, 1), false},
      {"small entries, directory out of data order", base::test::zip_with_directory_shuffled(smalls, 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = std::make_shared<const std::string>(c.bytes);
    std::uint64_t read = 0;
    int reads = 0;
    const auto source = base::ZipSource::of_reads(bytes->size(), [&](std::uint64_t offset, std::size_t n, char* out) {
      ++reads;
      read += n;
      std::copy_n(bytes->data() + offset, n, out);
      return 0;
    });
    // Each once: the last 64 KiB and the end record, the directory, every header and its name.
    const std::size_t directory = central_header(*bytes);
    std::uint64_t once = std::min<std::uint64_t>(bytes->size(), 65557) + (bytes->size() - directory);
    const auto u16 = [&](std::size_t at) {
      return static_cast<std::size_t>(static_cast<unsigned char>((*bytes)[at]) | static_cast<unsigned char>((*bytes)[at + 1]) << 8);
    };
    for (std::size_t at = directory; at + 46 <= bytes->size() && bytes->compare(at, 4, "PK\x01\x02") == 0;) {
      once += 30 + u16(at + 28);
      at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    }
    auto zip = ZipArchive::open_source(source);
    ASSERT_TRUE(zip) << zip.error();
    EXPECT_LE(read, 2 * once);
    if (c.few_reads) {
      EXPECT_LT(reads, 40);
    } else {
      // Each slide's markup read after: about its header and packed bytes, a KiB or two more.
      read = 0;
      std::uint64_t packed = 0;
      for (int i = 1; i <= 100; ++i) {
        const std::string name = "ppt/slides/slide" + std::to_string(i) + ".xml";
        ASSERT_TRUE(zip->read(name)) << name;
        const auto place = zip->place(*zip->find(name));
        ASSERT_TRUE(place);
        packed += place->packed_size + 30 + name.size();
      }
      EXPECT_LE(read, packed + 100 * 2048);
    }
  }
}

}  // namespace
