#include "testing/zip_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pelnor::testing {

namespace {

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t get16(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}
std::uint32_t get32(std::string_view s, std::size_t at) { return get16(s, at) | get16(s, at + 2) << 16; }

// A raw deflate stream of `data`; a flush other than Z_FINISH leaves it open, byte-aligned.
std::string raw_deflate(std::string_view data, int flush = Z_FINISH) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, flush);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string raw_inflate(std::string_view data, std::size_t expected) {
  z_stream z{};
  inflateInit2(&z, -15);
  std::string out(expected, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

}  // namespace

std::string deflated_zeros(std::uint64_t count) {
  // Every whole MiB is the same run of blocks from a fresh compressor, ended byte-aligned by a
  // full flush and referring to nothing before it, so one compressed MiB is repeated; the rest
  // and the final block follow. Compressing the zeros themselves would cost seconds per 512 MB.
  constexpr std::size_t kChunk = 1 << 20;
  const std::string zeros(kChunk, '\0');
  const std::string_view all(zeros);
  const std::uint64_t whole = count / kChunk;
  const std::string chunk = whole ? raw_deflate(all, Z_FULL_FLUSH) : std::string();
  const std::string tail = raw_deflate(all.substr(0, static_cast<std::size_t>(count % kChunk)));
  std::string out;
  out.reserve(static_cast<std::size_t>(whole * chunk.size() + tail.size()));
  for (std::uint64_t i = 0; i < whole; ++i) out += chunk;
  out += tail;
  return out;
}

ZipFixtureEntry zip_fixture_repeats(std::string name, std::string_view block, std::uint64_t count) {
  const std::string once = raw_deflate(block, Z_FULL_FLUSH);
  ZipFixtureEntry e;
  e.name = std::move(name);
  std::string stream;
  stream.reserve(static_cast<std::size_t>(count * once.size() + 8));
  uLong crc = crc32(0, nullptr, 0);
  for (std::uint64_t i = 0; i < count; ++i) {
    stream += once;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  }
  stream += raw_deflate({});  // the final, empty block
  e.compressed = std::move(stream);
  e.declared_size = count * block.size();
  e.crc = static_cast<std::uint32_t>(crc);
  return e;
}

std::string zip_with_declared_sizes(std::string archive, std::uint32_t size) {
  const auto rewrite = [&](std::string_view signature, std::size_t field) {
    for (std::size_t at = archive.find(signature); at != std::string::npos; at = archive.find(signature, at + 4)) {
      if (at + field + 4 > archive.size()) break;
      for (int i = 0; i < 4; ++i) archive[at + field + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
  };
  rewrite(std::string_view("PK\x03\x04", 4), 22);
  rewrite(std::string_view("PK\x01\x02", 4), 24);
  return archive;
}

namespace {

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::uint64_t status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
      return std::stoull(line.substr(key.size() + 1)) * 1024;  // "  1234 kB"
  }
  return 0;
}

}  // namespace

PeakMemoryGrowth::PeakMemoryGrowth() {
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
  start_ = status_bytes("VmRSS");
}

std::uint64_t PeakMemoryGrowth::bytes() const {
  const std::uint64_t peak = status_bytes("VmHWM");
  return peak > start_ ? peak - start_ : 0;
}

std::string zip_fixture_bytes(const std::vector<ZipFixtureEntry>& entries) {
  std::string out;
  std::string central;
  bool any64 = false;
  for (const auto& e : entries) {
    const std::uint64_t offset = out.size();
    const std::string stream = e.compressed ? *e.compressed : e.deflate ? raw_deflate(e.data) : e.data;
    const std::uint32_t crc =
        e.crc ? *e.crc
              : static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    const std::uint64_t size = e.declared_size ? *e.declared_size : e.data.size();
    const std::uint16_t method = e.method ? *e.method : (e.deflate || e.compressed) ? 8 : 0;
    any64 = any64 || e.zip64;
    std::string extra;
    if (e.zip64) {
      put16(extra, 0x0001);
      put16(extra, 16);
      put64(extra, size);
      put64(extra, stream.size());
    }
    const auto header = [&](std::string& h, bool central_record) {
      put16(h, e.zip64 ? 45 : 20);  // version needed
      put16(h, e.flags);
      put16(h, method);
      put16(h, 0);       // time
      put16(h, 0x0021);  // date 1980-01-01
      put32(h, crc);
      put32(h, e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(stream.size()));
      put32(h, e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
      put16(h, static_cast<std::uint32_t>(e.name.size()));
      put16(h, static_cast<std::uint32_t>(extra.size()));
      if (central_record) {
        put16(h, 0);  // comment
        put16(h, 0);  // disk
        put16(h, 0);  // internal attributes
        put32(h, 0100644u << 16);
        put32(h, static_cast<std::uint32_t>(offset));
      }
      h += e.name;
      h += extra;
    };
    put32(out, 0x04034b50);
    header(out, false);
    out += stream;
    put32(central, 0x02014b50);
    put16(central, (3 << 8) | 45);  // made by: Unix
    header(central, true);
  }
  const std::uint64_t cd_offset = out.size();
  out += central;
  if (any64) {
    const std::uint64_t z64_offset = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, central.size());
    put64(out, cd_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, z64_offset);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  const std::uint32_t count = entries.size() > 0xFFFF ? 0xFFFF : static_cast<std::uint32_t>(entries.size());
  put16(out, any64 ? 0xFFFF : count);
  put16(out, any64 ? 0xFFFF : count);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, static_cast<std::uint32_t>(cd_offset));
  put16(out, 0);
  return out;
}

std::string zip_from_parts(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<ZipFixtureEntry> entries;
  entries.reserve(parts.size());
  for (const auto& [name, data] : parts) {
    ZipFixtureEntry e;
    e.name = name;
    e.data = data;
    e.deflate = true;
    entries.push_back(std::move(e));
  }
  return zip_fixture_bytes(entries);
}

namespace {

// Each central-directory record of a (not ZIP64) archive: its name, method, CRC, uncompressed
// size and packed bytes.
template <class Visit>
void for_each_fixture_entry(std::string_view archive, Visit visit) {
  const auto eocd = archive.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string_view::npos) return;
  const std::uint32_t count = get16(archive, eocd + 10);
  std::size_t at = get32(archive, eocd + 16);
  for (std::uint32_t i = 0; i < count && at + 46 <= archive.size(); ++i) {
    const std::uint32_t method = get16(archive, at + 10);
    const std::uint32_t csize = get32(archive, at + 20);
    const std::uint32_t usize = get32(archive, at + 24);
    const std::uint32_t name_len = get16(archive, at + 28);
    const std::uint32_t extra_len = get16(archive, at + 30);
    const std::uint32_t comment_len = get16(archive, at + 32);
    const std::uint32_t local = get32(archive, at + 42);
    std::string name(archive.substr(at + 46, name_len));
    const std::size_t data_at = local + 30 + get16(archive, local + 26) + get16(archive, local + 28);
    visit(std::move(name), method, get32(archive, at + 16), usize, archive.substr(data_at, csize));
    at += 46 + name_len + extra_len + comment_len;
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> zip_fixture_entries(std::string_view archive) {
  std::vector<std::pair<std::string, std::string>> out;
  for_each_fixture_entry(archive, [&](std::string name, std::uint32_t method, std::uint32_t, std::uint32_t usize,
                                      std::string_view stream) {
    out.emplace_back(std::move(name), method == 8 ? raw_inflate(stream, usize) : std::string(stream));
  });
  return out;
}

std::vector<ZipFixturePacking> zip_fixture_packings(std::string_view archive) {
  std::vector<ZipFixturePacking> out;
  for_each_fixture_entry(archive, [&](std::string name, std::uint32_t method, std::uint32_t crc, std::uint32_t,
                                      std::string_view stream) {
    const auto packed_crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(stream.data()), static_cast<uInt>(stream.size())));
    out.push_back({std::move(name), method == 8, crc, stream.size(), packed_crc});
  });
  return out;
}

}  // namespace pelnor::testing
