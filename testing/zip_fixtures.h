// ZIP archives for tests: packages from part lists, and hand-made archives whose headers say
// what a test needs (name flags, methods, lying sizes, bad checksums, ZIP64 records).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelnor::testing {

struct ZipFixtureEntry {
  std::string name;              // bytes as stored in the headers
  std::string data{};            // the uncompressed content
  bool deflate = false;          // raw deflate; else stored
  std::uint16_t flags = 0;       // general purpose bits (bit 0 encrypted, bit 11 UTF-8 names)
  std::optional<std::uint16_t> method{};        // written in place of 0 or 8
  std::optional<std::uint64_t> declared_size{}; // uncompressed size written in the headers
  std::optional<std::uint32_t> crc{};           // written in place of the real CRC-32
  std::optional<std::string> compressed{};      // the stream to store (with declared_size)
  bool zip64 = false;            // sizes in a ZIP64 extra field
};

// The archive: local headers and data, central directory, end records (ZIP64 ones when an
// entry asks for ZIP64).
std::string zip_fixture_bytes(const std::vector<ZipFixtureEntry>& entries);

// A raw deflate stream of `count` zero bytes, made in chunks (a few hundred KB for 512 MB).
std::string deflated_zeros(std::uint64_t count);
// A deflated entry of `block` repeated `count` times, with its true size and checksum; the block
// is compressed once, so hundreds of MB take no longer than one block, at the block's own ratio.
ZipFixtureEntry zip_fixture_repeats(std::string name, std::string_view block, std::uint64_t count);

// The archive with the uncompressed size of every entry rewritten to `size` in both its local
// and its central header, as a deck that lies about its sizes has them (entries without ZIP64).
std::string zip_with_declared_sizes(std::string archive, std::uint32_t size);

// How far this process's resident memory rose above where it stood when this was made (the
// kernel's peak, reset here).
class PeakMemoryGrowth {
 public:
  PeakMemoryGrowth();
  std::uint64_t bytes() const;

 private:
  std::uint64_t start_ = 0;
};

// An archive of the parts in order, each deflated.
std::string zip_from_parts(const std::vector<std::pair<std::string, std::string>>& parts);

// What an archive holds: (name, uncompressed bytes) in central-directory order, read with the
// test's own reader (stored and deflated entries).
std::vector<std::pair<std::string, std::string>> zip_fixture_entries(std::string_view archive);

// How an archive packs each entry, in central-directory order, read with the test's own reader:
// deflated or stored, the entry's CRC-32, and its packed bytes' size and CRC-32 (the same for
// two entries packed alike).
struct ZipFixturePacking {
  std::string name;
  bool deflated = false;
  std::uint32_t crc = 0;
  std::uint64_t packed_size = 0;
  std::uint32_t packed_crc = 0;
};
std::vector<ZipFixturePacking> zip_fixture_packings(std::string_view archive);

}  // namespace pelnor::testing
