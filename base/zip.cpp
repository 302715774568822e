#include "base/zip.h"

#include <libdeflate.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>
#include <functional>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/fs.h"
#include "base/text.h"

namespace base {

namespace zip_detail {

struct ArchiveState {
  zip_t* archive = nullptr;
  ZipLimits limits;
  std::uint64_t size = 0;      // the archive's bytes
  std::uint64_t budget = 0;    // what every read together may inflate
  std::uint64_t inflated = 0;
  bool sizes_lie = false;      // an entry's declared size proved wrong: no more one-call reads
  std::vector<std::uint8_t> scratch;  // one read's inflate block, or an entry's deflated bytes
  libdeflate_decompressor* whole = nullptr;  // inflates entries of known size in one call
  std::shared_ptr<const ZipSource> source;   // for an archive opened over one
  // Where each entry's packed bytes begin, as the walk of the central directory found them;
  // empty when the walk could not follow the directory.
  std::vector<std::uint64_t> data_offsets;

  ~ArchiveState() {
    if (archive) zip_discard(archive);
    if (whole) libdeflate_free_decompressor(whole);
  }
};

void FileClose::operator()(void* file) const { zip_fclose(static_cast<zip_file_t*>(file)); }

// A file as it was when a source was made of it: a note made of it holds while these hold.
struct SourceIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const SourceIdentity&) const = default;
  static std::optional<SourceIdentity> of(const ZipSource& source) {
    if (!source.from_file_) return std::nullopt;
    return SourceIdentity{source.device_, source.inode_, source.size_, source.mtime_ns_};
  }
};

}  // namespace zip_detail

namespace {

using zip_detail::ArchiveState;

std::string code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string error_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

void set_budget(ArchiveState& state, std::uint64_t size) {
  state.size = size;
  state.budget = std::min(state.limits.max_inflated, saturating_add(size, state.limits.inflate_allowance));
}

Status checked_count(const ArchiveState& state) {
  const zip_int64_t count = zip_get_num_entries(state.archive, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > state.limits.max_entries) {
    return fail(fmt::format("too many entries ({})", count));
  }
  return {};
}

// The part name an entry's name spells, when it differs from the name apart from ASCII case:
// '\\' read as '/', no leading '/', "." segments dropped and ".." segments applied.
std::optional<std::string> spelled_name(std::string_view name) {
  const bool plain = name.find('\\') == std::string_view::npos && !name.starts_with('/') &&
                     !name.starts_with("./") && !name.starts_with("../") && name.find("/.") == std::string_view::npos &&
                     name.find("//") == std::string_view::npos;
  if (plain) return std::nullopt;
  std::vector<std::string_view> segments;
  std::string slashed(name);
  std::ranges::replace(slashed, '\\', '/');
  std::string_view rest = slashed;
  while (!rest.empty()) {
    const std::size_t cut = rest.find('/');
    const std::string_view segment = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const std::string_view segment : segments) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

struct CaselessHash {
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
struct CaselessEqual {
  bool operator()(std::string_view a, std::string_view b) const { return equals_ignore_ascii_case(a, b); }
};

// Two entries of one part name make readers disagree: the archive library finds the first,
// other programs take the last. Names compare as the part names they spell (see spelled_name),
// ignoring ASCII case. Directory entries name no part and are left alone. The names the
// library hands out stay put while the archive is open, so only a spelled name is copied.
Status checked_names(const ArchiveState& state) {
  const zip_int64_t count = zip_get_num_entries(state.archive, 0);
  const zip_flags_t flags = state.limits.strict_names ? ZIP_FL_ENC_STRICT : 0;
  std::unordered_set<std::string_view, CaselessHash, CaselessEqual> seen;
  seen.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
  std::deque<std::string> spelled;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(state.archive, static_cast<zip_uint64_t>(i), flags);
    if (!raw) continue;
    std::string_view name(raw);
    if (name.empty() || name.ends_with('/') || name.ends_with('\\')) continue;
    std::string_view key = name;
    if (auto other = spelled_name(name)) key = spelled.emplace_back(std::move(*other));
    if (!seen.insert(key).second) return fail(fmt::format("duplicate entry ({})", name));
  }
  return {};
}

// Reads `n` bytes at `offset` of the archive; false past its end or on a failed read.
using ByteReader = std::function<bool(std::uint64_t offset, std::size_t n, std::string& out)>;

std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16; }
std::uint64_t le64(std::string_view b, std::size_t at) { return le32(b, at) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32; }

// An entry whose local header names another file than its central directory record: the
// archive library reads by the central directory, other programs by the local headers (or
// refuse the archive). Only a disagreement seen is refused; a central directory this walk
// cannot follow (prefixed data, damage the library copes with) is left to the library. One
// pass over the central directory and one small read per entry.
// The walk also notes where each entry's packed bytes begin (into `state.data_offsets`, left
// empty when the walk cannot follow the directory).
Status checked_local_names(ArchiveState& state, std::uint64_t size, const ByteReader& read) {
  const zip_int64_t count = zip_get_num_entries(state.archive, 0);
  if (count <= 0 || size < 22) return {};
  // The end record: its signature in the last 64 KiB + 22 bytes.
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, 65557);
  std::string tail;
  if (!read(size - tail_size, static_cast<std::size_t>(tail_size), tail)) return {};
  const std::size_t eocd = tail.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string::npos || eocd + 22 > tail.size()) return {};
  std::uint64_t cd_offset = le32(tail, eocd + 16);
  std::uint64_t cd_size = le32(tail, eocd + 12);
  if (cd_offset == 0xFFFFFFFFu || cd_size == 0xFFFFFFFFu || le16(tail, eocd + 10) == 0xFFFF) {
    if (eocd < 20 || tail.compare(eocd - 20, 4, std::string_view("PK\x06\x07", 4)) != 0) return {};
    std::string record;
    if (!read(le64(tail, eocd - 20 + 8), 56, record) || record.compare(0, 4, std::string_view("PK\x06\x06", 4)) != 0) return {};
    cd_size = le64(record, 40);
    cd_offset = le64(record, 48);
  }
  if (cd_offset > size || cd_size > size - cd_offset) return {};
  std::string cd;
  if (!read(cd_offset, static_cast<std::size_t>(cd_size), cd)) return {};
  std::size_t at = 0;
  std::string local;
  std::vector<std::uint64_t> offsets;
  offsets.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    if (at + 46 > cd.size() || cd.compare(at, 4, std::string_view("PK\x01\x02", 4)) != 0) return {};
    const std::size_t name_len = le16(cd, at + 28), extra_len = le16(cd, at + 30), comment_len = le16(cd, at + 32);
    if (at + 46 + name_len + extra_len + comment_len > cd.size()) return {};
    const std::string_view name = std::string_view(cd).substr(at + 46, name_len);
    std::uint64_t offset = le32(cd, at + 42);
    if (offset == 0xFFFFFFFFu) {
      // The ZIP64 field holds, in order, the sizes that are 0xFFFFFFFF here and then the offset.
      const std::string_view extra = std::string_view(cd).substr(at + 46 + name_len, extra_len);
      std::size_t skip = (le32(cd, at + 24) == 0xFFFFFFFFu ? 8 : 0) + (le32(cd, at + 20) == 0xFFFFFFFFu ? 8 : 0);
      bool found = false;
      for (std::size_t e = 0; e + 4 <= extra.size();) {
        const std::size_t len = le16(extra, e + 2);
        if (le16(extra, e) == 0x0001 && skip + 8 <= len && e + 4 + len <= extra.size()) {
          offset = le64(extra, e + 4 + skip);
          found = true;
          break;
        }
        e += 4 + len;
      }
      if (!found) return {};
    }
    // The header and the name it should give, in one read (a header that names another, shorter
    // name may end the archive early: it is read again alone).
    if ((!read(offset, 30 + name_len, local) && !read(offset, 30, local)) ||
        local.compare(0, 4, std::string_view("PK\x03\x04", 4)) != 0) {
      return {};
    }
    const std::size_t local_len = le16(local, 26), local_extra = le16(local, 28);
    offsets.push_back(offset + 30 + local_len + local_extra);
    if (local_len != name_len || local.size() != 30 + name_len || std::string_view(local).substr(30) != name) {
      const char* decoded = zip_get_name(state.archive, static_cast<zip_uint64_t>(i),
                                         state.limits.strict_names ? ZIP_FL_ENC_STRICT : 0);
      return fail(fmt::format("entry named otherwise in its local header ({})", decoded ? std::string_view(decoded) : name));
    }
    at += 46 + name_len + extra_len + comment_len;
  }
  state.data_offsets = std::move(offsets);
  return {};
}

// An end record of the central directory found in a file, with what it says of the directory.
struct EndRecord {
  std::uint64_t at = 0;           // of its signature
  std::uint64_t end = 0;          // past it and its comment
  std::uint64_t count = 0;
  std::uint64_t directory_at = 0;
  std::uint64_t directory_size = 0;
};

// The plain (not ZIP64) end record at `at` of a file of `size` bytes, when its fields fit the file.
std::optional<EndRecord> end_record_at(std::uint64_t size, const ByteReader& read, std::uint64_t at) {
  std::string record;
  if (at > size || size - at < 22 || !read(at, 22, record) || record.compare(0, 4, std::string_view("PK\x05\x06", 4)) != 0) {
    return std::nullopt;
  }
  EndRecord r{at, at + 22 + le16(record, 20), le16(record, 10), le32(record, 16), le32(record, 12)};
  if (r.end > size || r.count == 0xFFFF || r.directory_at == 0xFFFFFFFFu || r.directory_size == 0xFFFFFFFFu) {
    return std::nullopt;
  }
  return r;
}

// Whether an end record's directory stands whole just before it, and the local header of each of
// its entries names it and gives its checksum and packed size as the directory does (unless it
// leaves them to a descriptor after the data).
bool directory_stands(const EndRecord& r, const ByteReader& read) {
  if (r.directory_at > r.at || r.at - r.directory_at != r.directory_size) return false;
  if (r.count == 0) return r.directory_size == 0;
  if (r.directory_size > (64ull << 20)) return false;
  std::string cd;
  if (!read(r.directory_at, static_cast<std::size_t>(r.directory_size), cd)) return false;
  std::size_t at = 0;
  std::string local;
  for (std::uint64_t i = 0; i < r.count; ++i) {
    if (at + 46 > cd.size() || cd.compare(at, 4, std::string_view("PK\x01\x02", 4)) != 0) return false;
    const std::size_t name_len = le16(cd, at + 28), extra_len = le16(cd, at + 30), comment_len = le16(cd, at + 32);
    if (at + 46 + name_len + extra_len + comment_len > cd.size()) return false;
    const std::string_view name = std::string_view(cd).substr(at + 46, name_len);
    const std::uint64_t offset = le32(cd, at + 42);
    if (offset == 0xFFFFFFFFu || offset >= r.directory_at) return false;
    if (!read(offset, 30 + name_len, local) || local.compare(0, 4, std::string_view("PK\x03\x04", 4)) != 0 ||
        le16(local, 26) != name_len || std::string_view(local).substr(30) != name) {
      return false;
    }
    const bool described_after = (le16(local, 6) & 0x0008) != 0;
    if (!described_after && (le32(local, 14) != le32(cd, at + 16) || le32(local, 18) != le32(cd, at + 20))) return false;
    at += 46 + name_len + extra_len + comment_len;
  }
  return at == cd.size();
}

// Where the archive in a file of `size` bytes ends: the file's end, unless the end record found
// last (the one the archive library reads) gives a directory that does not stand while an
// earlier one's does, as when a shorter archive was written over a longer one without cutting
// the file. The earlier record is looked for in the last 64 MiB.
std::uint64_t archive_end(std::uint64_t size, const ByteReader& read) {
  if (size < 22) return size;
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, 65557);
  std::string tail;
  if (!read(size - tail_size, static_cast<std::size_t>(tail_size), tail)) return size;
  const std::size_t last_at = tail.rfind(std::string_view("PK\x05\x06", 4));
  if (last_at == std::string::npos) return size;
  const auto last = end_record_at(size, read, size - tail_size + last_at);
  // A ZIP64 record, or one that stands: the archive library's reading holds.
  if (!last || directory_stands(*last, read)) return size;
  constexpr std::uint64_t kBlock = 1 << 20;
  const std::uint64_t lowest = size > (64ull << 20) ? size - (64ull << 20) : 0;
  std::string block;
  for (std::uint64_t end = last->at; end > lowest;) {
    const std::uint64_t from = end > lowest + kBlock ? end - kBlock : lowest;
    // The block reaches 3 bytes past `end` so that a signature across blocks is found.
    const std::uint64_t to = std::min(size, end + 3);
    if (!read(from, static_cast<std::size_t>(to - from), block)) return size;
    for (std::size_t at = block.size() >= 4 ? block.size() - 4 + 1 : 0; at-- > 0;) {
      if (from + at >= end || block.compare(at, 4, std::string_view("PK\x05\x06", 4)) != 0) continue;
      if (const auto earlier = end_record_at(size, read, from + at); earlier && directory_stands(*earlier, read)) {
        return earlier->end;
      }
    }
    end = from;
  }
  return size;
}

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

// What every open ends with: the archive's state, its budget for an archive of `size` bytes, and
// the checks of its entry count, of its names and of its local headers (read through `read`, the
// archive ending at `end`). The state discards the archive if a check fails.
Result<std::unique_ptr<ArchiveState>> opened_state(zip_t* archive, const ZipLimits& limits, std::uint64_t size,
                                                   std::uint64_t end, const ByteReader& read) {
  auto state = std::make_unique<ArchiveState>();
  state->archive = archive;
  state->limits = limits;
  set_budget(*state, size);
  BASE_TRY_VOID(checked_count(*state));
  BASE_TRY_VOID(checked_names(*state));
  BASE_TRY_VOID(checked_local_names(*state, end, read));
  return state;
}

}  // namespace

// ---- reading ----

ZipArchive::ZipArchive(std::unique_ptr<ArchiveState> state) : state_(std::move(state)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::open_bytes(std::span<const std::uint8_t> bytes, const ZipLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return fail(error_text(&error));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    zip_source_free(source);
    return fail(error_text(&error));
  }
  zip_error_fini(&error);
  return ZipArchive(BASE_TRY(opened_state(archive, limits, bytes.size(), bytes.size(),
                                          [&](std::uint64_t offset, std::size_t n, std::string& out) {
                                            if (offset > bytes.size() || n > bytes.size() - offset) return false;
                                            out.assign(reinterpret_cast<const char*>(bytes.data()) + offset, n);
                                            return true;
                                          })));
}

Result<ZipArchive> ZipArchive::open_bytes(std::string_view bytes, const ZipLimits& limits) {
  return open_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), limits);
}

// ---- sources ----

namespace {

using zip_detail::SourceIdentity;

// What a check of an entry's packed bytes found: their CRC, for the entry at this offset with
// this packed size and directory CRC.
struct CheckedEntry {
  std::uint64_t packed_size = 0;
  std::uint32_t crc = 0;
  std::uint32_t packed_crc = 0;
};

// The checked entries of the files seen last, newest first.
class CheckedPlaces {
 public:
  void note(const SourceIdentity& file, std::uint64_t offset, const CheckedEntry& entry) {
    std::lock_guard held(mutex_);
    of(file)[offset] = entry;
  }
  void note_all(const SourceIdentity& file, const std::vector<std::pair<std::uint64_t, CheckedEntry>>& entries) {
    std::lock_guard held(mutex_);
    auto& map = of(file);
    for (const auto& [offset, entry] : entries) map[offset] = entry;
  }
  std::optional<std::uint32_t> find(const SourceIdentity& file, std::uint64_t offset, std::uint64_t packed_size,
                                    std::uint32_t crc) {
    std::lock_guard held(mutex_);
    for (const auto& [id, entries] : files_) {
      if (!(id == file)) continue;
      const auto at = entries.find(offset);
      if (at == entries.end() || at->second.packed_size != packed_size || at->second.crc != crc) return std::nullopt;
      return at->second.packed_crc;
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kFiles = 16;
  std::unordered_map<std::uint64_t, CheckedEntry>& of(const SourceIdentity& file) {
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (it->first == file) {
        files_.splice(files_.begin(), files_, it);
        return files_.front().second;
      }
    }
    // Another state of the same file is gone for good.
    std::erase_if(files_, [&](const auto& f) { return f.first.device == file.device && f.first.inode == file.inode; });
    files_.emplace_front(file, std::unordered_map<std::uint64_t, CheckedEntry>{});
    if (files_.size() > kFiles) files_.pop_back();
    return files_.front().second;
  }
  std::mutex mutex_;
  std::list<std::pair<SourceIdentity, std::unordered_map<std::uint64_t, CheckedEntry>>> files_;
};

CheckedPlaces& checked_places() {
  static CheckedPlaces places;
  return places;
}

void note_checked(const ZipEntryPlace& place, std::uint32_t packed_crc) {
  if (!place.source || !place.deflated) return;
  if (const auto file = SourceIdentity::of(*place.source)) {
    checked_places().note(*file, place.offset, {place.packed_size, place.crc, packed_crc});
  }
}

// Reads of a source, which it must outlive.
ByteReader reader_of(const ZipSource& source) {
  return [&source](std::uint64_t offset, std::size_t n, std::string& out) {
    out.resize(n);
    return source.read(offset, n, out.data());
  };
}

}  // namespace

std::uint64_t zip_archive_end(const ZipSource& source) {
  std::uint64_t end = source.archive_end_.load(std::memory_order_relaxed);
  if (end == UINT64_MAX) {
    end = archive_end(source.size(), reader_of(source));
    source.archive_end_.store(end, std::memory_order_relaxed);
  }
  return end;
}

std::optional<std::uint32_t> zip_checked_crc(const ZipEntryPlace& place) {
  if (!place.source) return std::nullopt;
  const auto file = SourceIdentity::of(*place.source);
  if (!file) return std::nullopt;
  return checked_places().find(*file, place.offset, place.packed_size, place.crc);
}

std::shared_ptr<const ZipSource> ZipSource::of_bytes(std::shared_ptr<const std::string> bytes) {
  std::shared_ptr<ZipSource> source(new ZipSource());
  source->size_ = bytes ? bytes->size() : 0;
  source->bytes_ = std::move(bytes);
  return source;
}

namespace {
std::int64_t mtime_ns(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}
}  // namespace

std::expected<std::shared_ptr<const ZipSource>, int> ZipSource::of_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(err);
  }
  std::shared_ptr<ZipSource> source(new ZipSource());
  source->fd_ = fd;
  source->size_ = static_cast<std::uint64_t>(st.st_size);
  source->mtime_ns_ = mtime_ns(st);
  source->from_file_ = true;
  source->device_ = static_cast<std::uint64_t>(st.st_dev);
  source->inode_ = static_cast<std::uint64_t>(st.st_ino);
  return std::shared_ptr<const ZipSource>(std::move(source));
}

std::expected<std::shared_ptr<const ZipSource>, int> ZipSource::of_file_read_below(int fd, std::uint64_t whole_below) {
  auto opened = of_file(fd);
  if (!opened || (*opened)->size() > whole_below) return opened;
  const ZipSource& file = **opened;
  auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(file.size()), '\0');
  if (!file.read(0, bytes->size(), bytes->data())) return std::unexpected(errno != 0 ? errno : EIO);
  std::shared_ptr<ZipSource> source(new ZipSource());
  source->size_ = bytes->size();
  source->bytes_ = std::move(bytes);
  source->mtime_ns_ = file.mtime_ns_;
  source->from_file_ = true;
  source->device_ = file.device_;
  source->inode_ = file.inode_;
  return std::shared_ptr<const ZipSource>(std::move(source));
}

ZipSource::~ZipSource() { close_read_file(fd_); }

bool ZipSource::read(std::uint64_t offset, std::size_t n, char* out) const {
  if (offset > size_ || n > size_ - offset) return false;
  if (bytes_) {
    std::copy_n(bytes_->data() + offset, n, out);
    return true;
  }
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

Status ZipSource::unchanged() const {
  if (fd_ < 0) return {};  // bytes, read whole
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size_ || mtime_ns(st) != mtime_ns_) {
    return fail("the file changed since it was read");
  }
  return {};
}

Result<ZipArchive> ZipArchive::open_source(std::shared_ptr<const ZipSource> source, const ZipLimits& limits) {
  if (!source) return fail(code_text(ZIP_ER_INVAL));
  zip_error_t error;
  zip_error_init(&error);
  zip_t* archive = nullptr;
  const ZipSource& whole = *source;
  const ByteReader read_source = reader_of(whole);
  // Bytes past the archive's own end (another archive's tail) are left out of what the library reads.
  const std::uint64_t end = zip_archive_end(whole);
  if (source->bytes_) {
    zip_source_t* from = zip_source_buffer_create(source->bytes_->data(), end, 0, &error);
    if (!from) return fail(error_text(&error));
    archive = zip_open_from_source(from, ZIP_RDONLY, &error);
    if (!archive) {
      zip_source_free(from);
      return fail(error_text(&error));
    }
    zip_error_fini(&error);
  } else {
    zip_error_fini(&error);
    int code = 0;
    const int fd = ::fcntl(source->fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
      const std::string why = errno_text(errno);
      if (fd >= 0) ::close(fd);
      return fail(why);
    }
    if (end == whole.size()) {
      archive = zip_fdopen(fd, 0, &code);
      if (!archive) {
        ::close(fd);
        return fail(code_text(code));
      }
    } else {
      FILE* file = ::fdopen(fd, "rb");
      if (!file) {
        ::close(fd);
        return fail(code_text(ZIP_ER_OPEN));
      }
      zip_error_init(&error);
      zip_source_t* from = zip_source_filep_create(file, 0, static_cast<zip_int64_t>(end), &error);
      if (!from) {
        ::fclose(file);
        return fail(error_text(&error));
      }
      archive = zip_open_from_source(from, ZIP_RDONLY, &error);
      if (!archive) {
        zip_source_free(from);
        return fail(error_text(&error));
      }
      zip_error_fini(&error);
    }
  }
  auto state = BASE_TRY(opened_state(archive, limits, whole.size(), end, read_source));
  state->source = std::move(source);
  return ZipArchive(std::move(state));
}

std::optional<ZipEntryPlace> ZipArchive::place(std::uint64_t index) const {
  if (!state_->source || index >= state_->data_offsets.size()) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(state_->archive, index, 0, &st) != 0) return std::nullopt;
  constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  if ((st.valid & needed) != needed) return std::nullopt;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return std::nullopt;
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return std::nullopt;
  if (st.comp_method == ZIP_CM_STORE && st.comp_size != st.size) return std::nullopt;
  const std::uint64_t offset = state_->data_offsets[index];
  const std::uint64_t size = state_->source->size();
  if (offset > size || st.comp_size > size - offset) return std::nullopt;
  return ZipEntryPlace{state_->source, offset, st.comp_size, st.size, st.crc, st.comp_method == ZIP_CM_DEFLATE, std::nullopt};
}

std::optional<std::uint32_t> zip_packed_crc(const ZipEntryPlace& place) {
  if (!place.source) return std::nullopt;
  std::uint32_t crc = 0;
  char block[64 * 1024];
  for (std::uint64_t at = 0; at < place.packed_size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, place.packed_size - at));
    if (!place.source->read(place.offset + at, n, block)) return std::nullopt;
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, block, n));
    at += n;
  }
  return crc;
}

Result<std::string> zip_read_place(const ZipEntryPlace& place, std::uint64_t max) {
  if (place.size > max) return fail(fmt::format("declares {} bytes, more than the limit of {}", place.size, max));
  if (!place.source) return fail("cannot read its packed bytes");
  std::string out;
  std::string packed;
  if (!place.deflated) {
    out.resize(static_cast<std::size_t>(place.packed_size));
    if (!place.source->read(place.offset, out.size(), out.data())) return fail("cannot read its packed bytes");
  } else {
    packed.resize(static_cast<std::size_t>(place.packed_size));
    if (!place.source->read(place.offset, packed.size(), packed.data())) return fail("cannot read its packed bytes");
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater) return fail(code_text(ZIP_ER_MEMORY));
    out.resize(static_cast<std::size_t>(place.size));
    std::size_t got = 0;
    const auto result =
        libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(), out.data(), out.size(), &got);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
      return fail(fmt::format("inflates to more than the {} bytes it declares", place.size));
    if (result != LIBDEFLATE_SUCCESS) return fail("its packed data is damaged");
    out.resize(got);
  }
  // A deflated entry may hold less than it declares (as the archive library reads it too).
  if (libdeflate_crc32(0, out.data(), out.size()) != place.crc) return fail(code_text(ZIP_ER_CRC));
  if (place.deflated && out.size() == place.size) {
    note_checked(place, static_cast<std::uint32_t>(libdeflate_crc32(0, packed.data(), packed.size())));
  }
  return out;
}

struct ZipPlaceStream::Inflater {
  z_stream stream{};
  bool ready = false;
  bool ended = false;
  std::vector<unsigned char> in;   // packed bytes taken in
  std::size_t in_block = 2048;     // what the last of them was, doubled up to 64 KiB
  std::vector<unsigned char> out;  // inflated bytes not given yet
  std::size_t out_at = 0;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

ZipPlaceStream::ZipPlaceStream(ZipEntryPlace place) : place_(std::move(place)) {
  if (!place_.source) {
    error_ = "cannot read its packed bytes";
  } else if (place_.deflated) {
    inflater_ = std::make_unique<Inflater>();
    inflater_->ready = inflateInit2(&inflater_->stream, -MAX_WBITS) == Z_OK;
    if (!inflater_->ready) error_ = code_text(ZIP_ER_MEMORY);
  }
}

ZipPlaceStream::~ZipPlaceStream() = default;

std::size_t ZipPlaceStream::next(std::size_t n, char* out) {
  if (error_ || n == 0) return 0;
  std::size_t got = 0;
  if (!place_.deflated) {
    got = static_cast<std::size_t>(std::min<std::uint64_t>(n, place_.packed_size - at_));
    if (got == 0) return 0;
    std::string block;
    char* into = out;
    if (!into) {
      block.resize(got);
      into = block.data();
    }
    if (!place_.source->read(place_.offset + at_, got, into)) {
      error_ = "cannot read its packed bytes";
      return 0;
    }
    crc_ = static_cast<std::uint32_t>(libdeflate_crc32(crc_, into, got));
  } else {
    Inflater& z = *inflater_;
    constexpr std::size_t kBlock = 64 * 1024;
    while (z.out_at == z.out.size()) {
      if (z.ended) return 0;
      z.out.resize(kBlock);
      z.out_at = 0;
      if (z.stream.avail_in == 0) {
        // A read of a picture's first bytes takes a few KiB; a longer one, blocks that grow.
        z.in_block = std::min(kBlock, z.in_block * 2);
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(z.in_block, place_.packed_size - packed_at_));
        z.in.resize(take);
        if (take > 0 && !place_.source->read(place_.offset + packed_at_, take, reinterpret_cast<char*>(z.in.data()))) {
          error_ = "cannot read its packed bytes";
          return 0;
        }
        packed_at_ += take;
        packed_crc_ = static_cast<std::uint32_t>(libdeflate_crc32(packed_crc_, z.in.data(), take));
        z.stream.next_in = z.in.data();
        z.stream.avail_in = static_cast<uInt>(take);
      }
      z.stream.next_out = z.out.data();
      z.stream.avail_out = static_cast<uInt>(z.out.size());
      const int rc = inflate(&z.stream, Z_NO_FLUSH);
      z.out.resize(z.out.size() - z.stream.avail_out);
      if (rc == Z_STREAM_END) {
        z.ended = true;
      } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.stream.avail_in == 0 && packed_at_ < place_.packed_size)) {
        error_ = "its packed data is damaged";
        return 0;
      }
      if (z.out.empty() && !z.ended && packed_at_ >= place_.packed_size && z.stream.avail_in == 0) {
        error_ = "its packed data is damaged";  // the stream ends short
        return 0;
      }
    }
    got = std::min(n, z.out.size() - z.out_at);
    const char* from = reinterpret_cast<const char*>(z.out.data() + z.out_at);
    if (out) std::copy_n(from, got, out);
    crc_ = static_cast<std::uint32_t>(libdeflate_crc32(crc_, from, got));
    z.out_at += got;
  }
  at_ += got;
  if (at_ > place_.size) error_ = fmt::format("inflates to more than the {} bytes it declares", place_.size);
  return error_ ? 0 : got;
}

bool ZipPlaceStream::read(std::size_t n, char* out) {
  while (n > 0) {
    const std::size_t got = next(n, out);
    if (got == 0) return false;
    out += got;
    n -= got;
  }
  return true;
}

bool ZipPlaceStream::skip(std::uint64_t n) {
  while (n > 0) {
    const std::size_t got = next(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1 << 20)), nullptr);
    if (got == 0) return false;
    n -= got;
  }
  return true;
}

Status ZipPlaceStream::finish() {
  while (next(1 << 20, nullptr) > 0) {
  }
  if (error_) return fail(*error_);
  if (place_.deflated && !inflater_->ended) return fail("its packed data is damaged");
  if (at_ != place_.size || crc_ != place_.crc) return fail(code_text(ZIP_ER_CRC));
  if (place_.deflated && packed_at_ == place_.packed_size) note_checked(place_, packed_crc_);
  return {};
}

Status zip_check_place(const ZipEntryPlace& place) {
  // Known good packed bytes are checked by their own CRC, which needs no inflating.
  if (const auto known = place.packed_crc ? place.packed_crc : zip_checked_crc(place)) {
    ZipEntryPlace packed = place;
    packed.deflated = false;
    packed.size = place.packed_size;
    packed.crc = *known;
    return ZipPlaceStream(std::move(packed)).finish();
  }
  ZipPlaceStream stream(place);
  BASE_TRY_VOID(stream.finish());
  return {};
}

std::uint64_t ZipArchive::entry_count() const {
  const zip_int64_t n = zip_get_num_entries(state_->archive, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

std::optional<std::uint64_t> ZipArchive::find(std::string_view name) const {
  const std::string wanted(name);
  const zip_int64_t at = zip_name_locate(state_->archive, wanted.c_str(), 0);
  if (at < 0) return std::nullopt;
  return static_cast<std::uint64_t>(at);
}

std::optional<std::string> ZipArchive::entry_name(std::uint64_t index) const {
  const char* name = zip_get_name(state_->archive, index, state_->limits.strict_names ? ZIP_FL_ENC_STRICT : 0);
  if (!name) return std::nullopt;
  return std::string(name);
}

std::uint64_t ZipArchive::inflated() const { return state_->inflated; }

void ZipArchive::restart_inflated_count() { state_->inflated = 0; }
std::uint64_t ZipArchive::budget() const { return state_->budget; }
const ZipLimits& ZipArchive::limits() const { return state_->limits; }

Result<ZipEntry> ZipArchive::open_entry(std::uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  const zip_flags_t name_flags = state_->limits.strict_names ? ZIP_FL_ENC_STRICT : 0;
  if (zip_stat_index(state_->archive, index, name_flags, &st) != 0) return fail(zip_strerror(state_->archive));
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    return fail(code_text(ZIP_ER_NOPASSWD));
  }
  if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
    return fail(code_text(ZIP_ER_COMPNOTSUPP));
  }
  // A deflated entry opens on its raw bytes (the local header checked just the same), for
  // the one-call inflate of read_whole; the streaming read opens it again when needed.
  const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                        (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE);
  zip_file_t* file = zip_fopen_index(state_->archive, index, deflated ? ZIP_FL_COMPRESSED : 0);
  if (!file) return fail(zip_strerror(state_->archive));
  ZipEntry entry;
  entry.archive_ = state_.get();
  entry.file_.reset(file);
  entry.name_ = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
  entry.declared_size_ = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  entry.index_ = index;
  entry.deflated_ = deflated;
  entry.stored_ = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
  entry.compressed_size_ = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  if (st.valid & ZIP_STAT_CRC) entry.crc_ = st.crc;
  return entry;
}

bool ZipEntry::is_directory() const { return name_.ends_with('/') || name_.ends_with('\\'); }

template <class Buffer>
bool ZipEntry::read_whole(Buffer& bytes) {
  if (archive_->sizes_lie || compressed_size_ > archive_->size) return false;
  auto* file = static_cast<zip_file_t*>(file_.get());
  std::vector<std::uint8_t>& in = archive_->scratch;
  in.resize(static_cast<std::size_t>(compressed_size_));
  if (zip_fread(file, in.data(), in.size()) != static_cast<zip_int64_t>(in.size())) return false;
  if (!archive_->whole && !(archive_->whole = libdeflate_alloc_decompressor())) return false;
  bytes.resize(static_cast<std::size_t>(declared_size_));
  // Without an out-size pointer the call succeeds only on exactly the declared bytes.
  const bool whole = libdeflate_deflate_decompress(archive_->whole, in.data(), in.size(), bytes.data(), bytes.size(),
                                                   nullptr) == LIBDEFLATE_SUCCESS &&
                     (!crc_ || libdeflate_crc32(0, bytes.data(), bytes.size()) == *crc_);
  if (!whole) {
    // A size that proved wrong (or damaged data) costs its buffer once per archive, not per entry.
    archive_->sizes_lie = true;
    Buffer().swap(bytes);
  }
  return whole;
}

namespace {

// The bound one limit puts on a read: it may inflate `at` bytes, not one more.
struct Bound {
  std::uint64_t at;
  ZipLimit limit;  // none: the caller's cap
};

std::string limit_text(ZipLimit limit, bool declared, std::uint64_t size, const ZipLimits& lim, std::uint64_t budget) {
  switch (limit) {
    case ZipLimit::declared:
      return fmt::format("inflates to more than the {} bytes it declares", size);
    case ZipLimit::entry:
      return declared ? fmt::format("declares {} bytes, more than the limit of {}", size, lim.max_entry_size)
                      : fmt::format("inflates to more than {} bytes", lim.max_entry_size);
    case ZipLimit::budget:
      return declared ? fmt::format("declares {} bytes: the archive inflates to more than {} bytes in all", size, budget)
                      : fmt::format("the archive inflates to more than {} bytes in all", budget);
    case ZipLimit::stopped:
      return "the read was stopped";
    case ZipLimit::none:
      break;
  }
  return {};
}

}  // namespace

template <class Buffer>
std::uint64_t ZipEntry::read_into(Buffer& bytes, std::optional<std::string>& error, ZipLimit& limit,
                                  std::uint64_t cap) {
  if (!file_) {
    error = code_text(ZIP_ER_INTERNAL);
    return 0;
  }
  ArchiveState& archive = *archive_;
  const ZipLimits& lim = archive.limits;
  const auto refuse = [&](ZipLimit why, bool declared) {
    limit = why;
    error = limit_text(why, declared, declared_size_, lim, archive.budget);
    Buffer().swap(bytes);
    file_.reset();
  };
  if (lim.stop.stop_requested()) {
    refuse(ZipLimit::stopped, false);
    return 0;
  }
  // The first bound reached ends the read; on a tie the earlier one in this list.
  const Bound bounds[] = {
      {cap, ZipLimit::none},
      {declared_size_, ZipLimit::declared},
      {lim.max_entry_size, ZipLimit::entry},
      {archive.budget > archive.inflated ? archive.budget - archive.inflated : 0, ZipLimit::budget},
  };
  const Bound first = *std::ranges::min_element(bounds, {}, &Bound::at);
  // What the entry says it holds (no more than the caller takes) past a limit: refused unread.
  const std::uint64_t wanted = std::min(declared_size_, saturating_add(cap, 1));
  for (const Bound& b : std::span(bounds).subspan(2)) {
    if (wanted > b.at) {
      refuse(b.limit, true);
      return 0;
    }
  }
  if (deflated_) {
    // An entry that inflates to its declared size and checksum within every bound, in one
    // call. Anything else (a wrong size or checksum, damaged data) is read again by the
    // archive library's inflater in steps, which gives the bytes, the count and the message.
    if (declared_size_ <= first.at && read_whole(bytes)) {
      archive.inflated += declared_size_;
      file_.reset();
      return declared_size_;
    }
    file_.reset(zip_fopen_index(archive.archive, index_, 0));
    if (!file_) {
      error = zip_strerror(archive.archive);
      return 0;
    }
  }
  auto* file = static_cast<zip_file_t*>(file_.get());
  const std::uint64_t want = saturating_add(first.at, 1);
  bytes.reserve(static_cast<std::size_t>(std::min({declared_size_, lim.max_reserve, want})));
  // Inflate into a scratch block and append, so that the buffer holds only what arrived.
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t>& chunk = archive.scratch;
  chunk.resize(kChunk);
  std::uint64_t inflated = 0;
  while (bytes.size() < want) {
    if (lim.stop.stop_requested()) {
      refuse(ZipLimit::stopped, false);
      return inflated;
    }
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, want - bytes.size()));
    const zip_int64_t n = zip_fread(file, chunk.data(), step);
    if (n < 0) {
      error = zip_file_strerror(file);
      break;
    }
    if (n == 0) break;
    const auto* from = reinterpret_cast<const typename Buffer::value_type*>(chunk.data());
    bytes.insert(bytes.end(), from, from + n);
    inflated += static_cast<std::uint64_t>(n);
    archive.inflated += static_cast<std::uint64_t>(n);
  }
  if (!error && bytes.size() > first.at && first.limit != ZipLimit::none) {
    if (first.limit == ZipLimit::declared) archive.sizes_lie = true;
    refuse(first.limit, false);
    return inflated;
  }
  // A declared size larger than the content must not leave a large unused block behind.
  if (bytes.capacity() > bytes.size() + bytes.size() / 4 + 64) bytes.shrink_to_fit();
  file_.reset();
  return inflated;
}

ZipRead ZipEntry::read_bounded(std::uint64_t cap) {
  ZipRead out;
  out.inflated = read_into(out.bytes, out.error, out.limit, cap);
  return out;
}

ZipEntry::Text ZipEntry::read_bounded_text(std::uint64_t cap) {
  Text out;
  read_into(out.bytes, out.error, out.limit, cap);
  return out;
}

Result<std::string> ZipArchive::read(std::uint64_t index) {
  auto entry = open_entry(index);
  if (!entry) {
    const char* name = zip_get_name(state_->archive, index, 0);
    return fail(fmt::format("{}: {}", name ? name : fmt::format("entry {}", index), entry.error()));
  }
  ZipEntry::Text got = entry->read_bounded_text(UINT64_MAX);
  if (got.error) return fail(fmt::format("{}: {}", entry->name(), *got.error));
  return std::move(got.bytes);
}

Result<std::string> ZipArchive::read(std::string_view name) {
  const auto index = find(name);
  if (!index) return fail(fmt::format("no entry {}", name));
  return read(*index);
}

// ---- writing ----

namespace {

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
      if (!place.source->read(place.offset + at, n, block) || !check.add(copy_block_.data(), n)) return false;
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
