// Writing archives: the package writer, record by record, with the check of the packed bytes it
// copies from places, and the deterministic writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "base/fs.h"
#include "base/zip_internal.h"

namespace base {

using zip_detail::checked_places;
using zip_detail::CheckedEntry;
using zip_detail::code_text;
using zip_detail::error_text;
using zip_detail::mtime_ns;
using zip_detail::note_checked;

namespace {

// 1980-01-01 00:00:00 in MS-DOS form: the earliest time an entry can carry. Set as DOS fields
// directly so the local time zone cannot shift it.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
struct ArchiveDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

std::string build_failure(std::string_view why) { return fmt::format("could not build the archive: {}", why); }

// The package writer's output, in order: appended to a string, or written to a file through a
// block that gathers the small records between entries' bytes. A file's written bytes are handed
// to the disk every few MiB, so that the flush that ends a large write waits for its tail only.
class PackageOut {
 public:
  explicit PackageOut(std::string& text) : text_(&text) {}
  explicit PackageOut(int fd) : fd_(fd) {
    block_.reserve(kBlock);
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    start_ = start > 0 ? static_cast<std::uint64_t>(start) : 0;
  }
  std::uint64_t at() const { return at_; }
  int error() const { return error_; }
  bool put(std::string_view bytes) {
    at_ += bytes.size();
    if (text_) {
      text_->append(bytes);
      return true;
    }
    if (block_.size() + bytes.size() > kBlock && !flush()) return false;
    if (bytes.size() >= kBlock) return written(bytes);
    block_.append(bytes);
    return true;
  }
  // Takes back what was put from `to` on, which the next put follows.
  bool rewind(std::uint64_t to) {
    if (to > at_) return false;
    at_ = to;
    if (text_) {
      text_->resize(static_cast<std::size_t>(to));
      return true;
    }
    if (to >= in_file_) {
      block_.resize(static_cast<std::size_t>(to - in_file_));
      return true;
    }
    block_.clear();
    const auto in_file = static_cast<off_t>(start_ + to);
    if (::ftruncate(fd_, in_file) != 0 || ::lseek(fd_, in_file, SEEK_SET) != in_file) {
      error_ = errno;
      return false;
    }
    in_file_ = to;
    handed_ = std::min(handed_, in_file_);
    return true;
  }
  bool flush() {
    if (!text_ && !block_.empty()) {
      if (!written(block_)) return false;
      block_.clear();
    }
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::uint64_t kWriteBehind = 8 << 20;
  bool written(std::string_view bytes) {
    if (auto w = write_all(fd_, bytes); !w) {
      error_ = w.error();
      return false;
    }
    in_file_ += bytes.size();
    if (in_file_ - handed_ >= kWriteBehind) {
      // Only a start of the write-back: a file that cannot take it (a pipe) is written all the same.
      (void)::sync_file_range(fd_, static_cast<off_t>(start_ + handed_), static_cast<off_t>(in_file_ - handed_),
                              SYNC_FILE_RANGE_WRITE);
      handed_ = in_file_;
    }
    return true;
  }
  std::string* text_ = nullptr;
  int fd_ = -1;
  std::string block_;
  std::uint64_t start_ = 0;     // where the package begins in the file
  std::uint64_t at_ = 0;
  std::uint64_t in_file_ = 0;  // bytes written to the file
  std::uint64_t handed_ = 0;   // of which handed to the disk
  int error_ = 0;
};

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v & 0xffffffffu));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// What the central directory says of one written entry.
struct WrittenEntry {
  std::string_view name;
  bool deflated = false;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t offset = 0;
};

constexpr std::uint32_t kZip64Mark = 0xffffffffu;

bool needs_zip64(const WrittenEntry& e) { return e.size >= kZip64Mark || e.packed_size >= kZip64Mark; }

// Bit 11 (names in UTF-8) for a name that is not plain ASCII.
std::uint16_t name_flags(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })
             ? 0x0800
             : 0;
}

// The fields a local header and a directory record share, from the version needed to extract
// the entry to its unpacked size; `zip64` when a ZIP64 extra field follows the name.
void put_entry_fields(std::string& out, const WrittenEntry& e, bool zip64) {
  const bool big_sizes = needs_zip64(e);
  put16(out, zip64 ? 45 : e.deflated ? 20 : 10);
  put16(out, name_flags(e.name));
  put16(out, e.deflated ? 8 : 0);
  put16(out, kDosTime);
  put16(out, kDosDate);
  put32(out, e.crc);
  put32(out, big_sizes ? kZip64Mark : static_cast<std::uint32_t>(e.packed_size));
  put32(out, big_sizes ? kZip64Mark : static_cast<std::uint32_t>(e.size));
}

std::string local_header(const WrittenEntry& e) {
  const bool zip64 = needs_zip64(e);
  std::string out;
  out.reserve(30 + e.name.size() + 20);
  put32(out, 0x04034b50);
  put_entry_fields(out, e, zip64);
  put16(out, static_cast<std::uint16_t>(e.name.size()));
  put16(out, zip64 ? 20 : 0);
  out += e.name;
  if (zip64) {
    put16(out, 0x0001);
    put16(out, 16);
    put64(out, e.size);
    put64(out, e.packed_size);
  }
  return out;
}

void put_directory_record(std::string& out, const WrittenEntry& e, std::uint32_t attributes) {
  const bool big_sizes = needs_zip64(e);
  const bool big_offset = e.offset >= kZip64Mark;
  const std::uint16_t extra = (big_sizes ? 16 : 0) + (big_offset ? 8 : 0);
  put32(out, 0x02014b50);
  put16(out, static_cast<std::uint16_t>((ZIP_OPSYS_UNIX << 8) | 63));
  put_entry_fields(out, e, big_sizes || big_offset);
  put16(out, static_cast<std::uint16_t>(e.name.size()));
  put16(out, extra ? static_cast<std::uint16_t>(extra + 4) : 0);
  put16(out, 0);  // comment
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, attributes);
  put32(out, big_offset ? kZip64Mark : static_cast<std::uint32_t>(e.offset));
  out += e.name;
  if (extra) {
    put16(out, 0x0001);
    put16(out, extra);
    if (big_sizes) {
      put64(out, e.size);
      put64(out, e.packed_size);
    }
    if (big_offset) put64(out, e.offset);
  }
}

std::string directory_end(std::uint64_t count, std::uint64_t directory_at, std::uint64_t directory_size) {
  std::string out;
  const bool zip64 = count >= 0xffff || directory_at >= kZip64Mark || directory_size >= kZip64Mark;
  if (zip64) {
    const std::uint64_t record_at = directory_at + directory_size;
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, static_cast<std::uint16_t>((ZIP_OPSYS_UNIX << 8) | 63));
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, directory_size);
    put64(out, directory_at);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record_at);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xffff : static_cast<std::uint16_t>(count));
  put16(out, zip64 ? 0xffff : static_cast<std::uint16_t>(count));
  put32(out, zip64 ? kZip64Mark : static_cast<std::uint32_t>(directory_size));
  put32(out, zip64 ? kZip64Mark : static_cast<std::uint32_t>(directory_at));
  put16(out, 0);
  return out;
}

// Checks an entry's packed bytes as they are copied from its place: against the CRC of its packed
// bytes when a read or an earlier check had taken it, else against the CRC of what they inflate
// to (a stored entry's are its bytes), which is then noted for the copies that follow.
class PlacedCheck {
 public:
  PlacedCheck(const ZipEntryPlace& place, std::vector<unsigned char>& block)
      : place_(place), block_(block), known_(place.packed_crc ? place.packed_crc : zip_checked_crc(place)) {
    if (place.deflated && !known_) {
      inflating_ = inflateInit2(&inflater_, -MAX_WBITS) == Z_OK;
      block_.resize(64 * 1024);
    }
  }
  ~PlacedCheck() {
    if (inflating_) inflateEnd(&inflater_);
  }
  PlacedCheck(const PlacedCheck&) = delete;
  PlacedCheck& operator=(const PlacedCheck&) = delete;
  bool usable() const { return !place_.deflated || known_ || inflating_; }
  // Counts `n` packed bytes into the check; false once they cannot be the entry's.
  bool add(const unsigned char* data, std::size_t n) {
    packed_crc_ = static_cast<std::uint32_t>(libdeflate_crc32(packed_crc_, data, n));
    packed_ += n;
    if (known_ || !place_.deflated) return true;
    inflater_.next_in = const_cast<unsigned char*>(data);
    inflater_.avail_in = static_cast<uInt>(n);
    // A block filled to its end may leave output pending once the input is all taken.
    while ((inflater_.avail_in > 0 || inflater_.avail_out == 0) && !stream_end_) {
      inflater_.next_out = block_.data();
      inflater_.avail_out = static_cast<uInt>(block_.size());
      const int rc = inflate(&inflater_, Z_NO_FLUSH);
      if (rc == Z_BUF_ERROR && inflater_.avail_in == 0) break;  // nothing pending: the next block's turn
      if (rc != Z_OK && rc != Z_STREAM_END) return false;
      const std::size_t out = block_.size() - inflater_.avail_out;
      crc_ = static_cast<std::uint32_t>(libdeflate_crc32(crc_, block_.data(), out));
      inflated_ += out;
      if (inflated_ > place_.size) return false;
      if (rc == Z_STREAM_END) stream_end_ = true;
    }
    return true;
  }
  // Whether every packed byte added is what the directory describes; a check made by inflating
  // is noted.
  bool whole() {
    if (known_) return packed_crc_ == *known_;
    if (!place_.deflated) return packed_ == place_.size && packed_crc_ == place_.crc;
    const bool good = inflated_ == place_.size && crc_ == place_.crc && stream_end_;
    if (good) note_checked(place_, packed_crc_);
    return good;
  }
  std::uint32_t packed_crc() const { return packed_crc_; }

 private:
  const ZipEntryPlace& place_;
  std::vector<unsigned char>& block_;
  std::optional<std::uint32_t> known_;
  z_stream inflater_{};
  bool inflating_ = false;
  bool stream_end_ = false;
  std::uint32_t crc_ = 0;         // of the bytes inflated
  std::uint64_t inflated_ = 0;
  std::uint32_t packed_crc_ = 0;  // of the packed bytes
  std::uint64_t packed_ = 0;
};

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The package writer over either output, entry by entry: the entry's record (from its place, its
// packing or its bytes deflated), its local header, its packed bytes (copied from its place and
// checked, or written), and what the central directory will say of it. A failed write leaves what
// it had put so far.
class PackageWriter {
 public:
  PackageWriter(PackageOut& out, const ZipPackageOptions& options, const ZipReplacement& replace)
      : out_(out), options_(options), replace_(replace) {}

  std::expected<void, ZipWriteFailure> write(std::span<const ZipWriteEntry> entries) {
    names_.reserve(entries.size());
    written_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ZipWriteEntry& entry = entries[i];
      if (entry.name.empty()) return entry_failure(i, code_text(ZIP_ER_INVAL));
      if (!names_.insert(entry.name).second) return entry_failure(i, code_text(ZIP_ER_EXISTS));
      if (entry.place) {
        auto copied = copy(i, entry.name, *entry.place);
        if (!copied) return std::unexpected(std::move(copied.error()));
        if (*copied) continue;
        // Its packed bytes failed their check: the entry is written anew from the bytes given instead.
        const std::optional<std::string_view> instead = replace_ ? replace_(i) : std::nullopt;
        if (!instead) {
          return std::unexpected(
              ZipWriteFailure{i, "packed bytes other than its directory's checksum and size", /*place_mismatch=*/true});
        }
        if (!out_.rewind(written_entry_start_)) return output_failure();
        BASE_TRY_VOID(put(i, ZipWriteEntry{entry.name, *instead, entry.stored, nullptr}));
        continue;
      }
      BASE_TRY_VOID(put(i, entry));
    }
    return finish();
  }

  // The deflated entries written, by where their packed bytes begin, with their packed bytes' CRC.
  const std::vector<std::pair<std::uint64_t, CheckedEntry>>& deflated() const { return deflated_; }

 private:
  static std::unexpected<ZipWriteFailure> entry_failure(std::size_t i, std::string why) {
    return std::unexpected(ZipWriteFailure{i, std::move(why)});
  }
  std::unexpected<ZipWriteFailure> output_failure() const {
    return std::unexpected(
        ZipWriteFailure{std::nullopt, fmt::format("{}: {}", code_text(ZIP_ER_WRITE), errno_text(out_.error()))});
  }

  bool put_header(const WrittenEntry& e) {
    written_entry_start_ = e.offset;
    return out_.put(local_header(e));
  }

  void record(const WrittenEntry& e, std::uint32_t packed_crc) {
    if (e.deflated) {
      deflated_.emplace_back(e.offset + 30 + e.name.size() + (needs_zip64(e) ? 20 : 0),
                             CheckedEntry{e.packed_size, e.crc, packed_crc});
    }
    written_.push_back(e);
  }

  // Copies a place's packed bytes; false (nothing recorded) when they fail their check.
  std::expected<bool, ZipWriteFailure> copy(std::size_t i, std::string_view name, const ZipEntryPlace& place) {
    if (!place.source) return entry_failure(i, code_text(ZIP_ER_INVAL));
    if (!place.source->unchanged()) return entry_failure(i, "the file it is copied from changed since it was read");
    const WrittenEntry e{name, place.deflated, place.crc, place.size, place.packed_size, out_.at()};
    if (!put_header(e)) return output_failure();
    PlacedCheck check(place, inflate_block_);
    if (!check.usable()) return entry_failure(i, code_text(ZIP_ER_MEMORY));
    copy_block_.resize(1 << 20);
    for (std::uint64_t at = 0; at < place.packed_size;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(copy_block_.size(), place.packed_size - at));
      char* block = reinterpret_cast<char*>(copy_block_.data());
      // A read that fails says so: it tells nothing of what the bytes are.
      if (const int failed = place.source->read_at(place.offset + at, n, block)) {
        return std::unexpected(ZipWriteFailure{i, ZipPlaceFailure::of_read(failed).reason, false, true});
      }
      if (!check.add(copy_block_.data(), n)) return false;
      if (!out_.put(std::string_view(block, n))) return output_failure();
      at += n;
    }
    if (!check.whole()) return false;
    record(e, check.packed_crc());
    return true;
  }

  // Deflates `bytes` into deflated_bytes_; the packed bytes to write (the bytes themselves when
  // they pack too well for the bomb guards of other readers, which are then stored).
  std::expected<std::string_view, ZipWriteFailure> deflate(std::size_t i, std::string_view bytes, bool& deflated) {
    if (!compressor_) compressor_.reset(libdeflate_alloc_compressor(std::clamp(options_.deflate_level, 1, 12)));
    if (!compressor_) return entry_failure(i, code_text(ZIP_ER_MEMORY));
    deflated_bytes_.resize(libdeflate_deflate_compress_bound(compressor_.get(), bytes.size()));
    const std::size_t n = libdeflate_deflate_compress(compressor_.get(), bytes.data(), bytes.size(),
                                                      deflated_bytes_.data(), deflated_bytes_.size());
    if (n == 0) return entry_failure(i, code_text(ZIP_ER_INTERNAL));
    deflated = options_.max_deflate_ratio == 0 ||
               static_cast<unsigned __int128>(n) * options_.max_deflate_ratio >= bytes.size();
    return deflated ? std::string_view(deflated_bytes_.data(), n) : bytes;
  }

  // Writes an entry of bytes: deflated or stored.
  std::expected<void, ZipWriteFailure> put(std::size_t i, const ZipWriteEntry& entry) {
    WrittenEntry e{entry.name, false, 0, entry.bytes.size(), 0, out_.at()};
    e.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, entry.bytes.data(), entry.bytes.size()));
    std::string_view data = entry.bytes;
    if (!entry.stored) {
      auto packed = deflate(i, entry.bytes, e.deflated);
      if (!packed) return std::unexpected(std::move(packed.error()));
      data = *packed;
    }
    e.packed_size = data.size();
    if (!put_header(e) || !out_.put(data)) return output_failure();
    record(e, e.deflated ? static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size())) : e.crc);
    return {};
  }

  std::expected<void, ZipWriteFailure> finish() {
    const zip_uint32_t attributes = (0100000u | (options_.unix_mode & 07777u)) << 16;
    const std::uint64_t directory_at = out_.at();
    std::string directory;
    for (const WrittenEntry& e : written_) {
      put_directory_record(directory, e, attributes);
      if (directory.size() >= (1 << 20)) {
        if (!out_.put(directory)) return output_failure();
        directory.clear();
      }
    }
    if (!out_.put(directory)) return output_failure();
    if (!out_.put(directory_end(written_.size(), directory_at, out_.at() - directory_at)) || !out_.flush()) {
      return output_failure();
    }
    return {};
  }

  PackageOut& out_;
  const ZipPackageOptions& options_;
  const ZipReplacement& replace_;
  std::unordered_set<std::string_view> names_;
  std::vector<WrittenEntry> written_;
  std::vector<std::pair<std::uint64_t, CheckedEntry>> deflated_;
  std::uint64_t written_entry_start_ = 0;
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor_;
  std::string deflated_bytes_;
  std::vector<unsigned char> inflate_block_;
  std::vector<unsigned char> copy_block_;
};

}  // namespace

std::expected<std::string, ZipWriteFailure> zip_write_package(std::span<const ZipWriteEntry> entries,
                                                              const ZipPackageOptions& options,
                                                              const ZipReplacement& replace) {
  std::string text;
  // Room for every entry's packed bytes and records, so the archive grows into one buffer.
  std::uint64_t reserve = 22 + 56 + 20;
  for (const ZipWriteEntry& entry : entries) {
    const std::uint64_t packed =
        entry.place ? entry.place->packed_size : entry.bytes.size() + entry.bytes.size() / 1000 + 64;
    reserve += 30 + 46 + 2 * (entry.name.size() + 28) + packed;
  }
  text.reserve(static_cast<std::size_t>(reserve));
  PackageOut out(text);
  PackageWriter writer(out, options, replace);
  if (auto done = writer.write(entries); !done) return std::unexpected(std::move(done.error()));
  return text;
}

std::expected<void, ZipWriteFailure> zip_write_package_to(int fd, std::span<const ZipWriteEntry> entries,
                                                          const ZipPackageOptions& options,
                                                          const ZipReplacement& replace) {
  PackageOut out(fd);
  PackageWriter writer(out, options, replace);
  BASE_TRY_VOID(writer.write(entries));
  // The file as written: its deflated entries are checked already.
  struct stat st {};
  if (!writer.deflated().empty() && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    checked_places().note_all({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                               static_cast<std::uint64_t>(st.st_size), mtime_ns(st)},
                              writer.deflated());
  }
  return {};
}
Result<std::string> zip_write_deterministic(std::span<const ZipWriteEntry> entries) {
  // The archive library writes nothing for an empty archive; the format's answer is a lone
  // end-of-central-directory record.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) return fail(build_failure(error_text(&error)));
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
  if (!archive) return fail(build_failure(error_text(&error)));
  zip_error_fini(&error);
  // The archive takes the source over; keep it alive past zip_close to read the result.
  zip_source_keep(buffer.get());

  for (const ZipWriteEntry& entry : entries) {
    zip_source_t* data = zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
    if (!data) return fail(build_failure(zip_strerror(archive.get())));
    const std::string name(entry.name);
    const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      return fail(build_failure(zip_strerror(archive.get())));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), at, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_dostime(archive.get(), at, kDosTime, kDosDate, 0) != 0) {
      return fail(build_failure(zip_strerror(archive.get())));
    }
  }
  if (zip_close(archive.get()) != 0) return fail(build_failure(zip_strerror(archive.get())));
  archive.release();  // closed: nothing left to discard

  zip_source_t* src = buffer.get();
  if (zip_source_open(src) != 0) return fail(build_failure(zip_error_strerror(zip_source_error(src))));
  std::string out;
  char chunk[16 * 1024];
  for (;;) {
    const zip_int64_t n = zip_source_read(src, chunk, sizeof chunk);
    if (n < 0) {
      std::string why = zip_error_strerror(zip_source_error(src));
      zip_source_close(src);
      return fail(build_failure(why));
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  zip_source_close(src);
  return out;
}

}  // namespace base
