// The checks an archive passes when it opens (its entry count, its names, its local headers), and
// where the archive in a file ends.
#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "base/text.h"
#include "base/zip_internal.h"

namespace base::zip_detail {

namespace {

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

// Where a walk of a central directory reads a local header: the header's offset in the file,
// the bytes of it and the name it should give, and where its record begins in the directory.
struct Listed {
  std::uint64_t offset = 0;
  std::size_t size = 0;
  std::size_t record = 0;
  // The name the directory `cd` gives the entry.
  std::string_view name_in(std::string_view cd) const { return cd.substr(record + 46, size - 30); }
};

// The local headers of a directory's entries, read in the order they lie in the file (whatever
// order the directory lists them in), several in one read where they lie close: a read takes in
// the next header while at most 1 KiB of other bytes (an entry's packed data, which the walk does
// not need) lies before it, up to 64 KiB. A read of the file costs about what a few KiB more of
// it do, so the many small entries of a deck's markup are walked in a few reads; a large entry's
// data is never read, and a deck of pictures reads about its headers alone.
class HeaderReads {
 public:
  static constexpr std::size_t kMost = 64 * 1024;
  static constexpr std::size_t kGap = 1024;
  HeaderReads(const ByteReader& read, const std::vector<Listed>& listed) : read_(read), listed_(listed) {
    order_.resize(listed.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    const auto offset_of = [&](std::size_t i) { return listed[i].offset; };
    if (!std::ranges::is_sorted(order_, {}, offset_of)) std::ranges::stable_sort(order_, {}, offset_of);
  }
  // The entries (their places in `listed`) by where their headers lie.
  const std::vector<std::size_t>& order() const { return order_; }
  // `n` bytes at `offset`, as the ByteReader gives them.
  bool read(std::uint64_t offset, std::size_t n, std::string& out) {
    if (offset >= at_ && offset - at_ <= held_.size() && n <= held_.size() - (offset - at_)) {
      out.assign(held_, static_cast<std::size_t>(offset - at_), n);
      return true;
    }
    while (next_ < order_.size() && listed_[order_[next_]].offset < offset) ++next_;
    if (next_ < order_.size() && listed_[order_[next_]].offset == offset) {
      const std::uint64_t end = saturating_add(offset, std::max(n, listed_[order_[next_]].size));
      std::uint64_t reach = end;
      for (std::size_t k = next_ + 1; k < order_.size(); ++k) {
        const Listed& h = listed_[order_[k]];
        const std::uint64_t to = std::max(reach, saturating_add(h.offset, h.size));
        if (to - offset > kMost || (h.offset > reach && h.offset - reach > kGap)) break;
        reach = to;
      }
      if (reach - offset <= kMost && read_(offset, static_cast<std::size_t>(reach - offset), held_)) {
        at_ = offset;
        out.assign(held_, 0, n);
        return true;
      }
      held_.clear();
    }
    return read_(offset, n, out);
  }

 private:
  const ByteReader& read_;
  const std::vector<Listed>& listed_;
  std::vector<std::size_t> order_;
  std::size_t next_ = 0;  // of order_: the first entry whose header may lie at or after a read
  std::uint64_t at_ = 0;
  std::string held_;
};

// The central directory that the end record of a file of `size` bytes points to (through its
// ZIP64 records where it has them); nothing where it cannot be found or read.
std::optional<std::string> central_directory(std::uint64_t size, const ByteReader& read) {
  // The end record: its signature in the last 64 KiB + 22 bytes.
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, 65557);
  std::string tail;
  if (!read(size - tail_size, static_cast<std::size_t>(tail_size), tail)) return std::nullopt;
  const std::size_t eocd = tail.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string::npos || eocd + 22 > tail.size()) return std::nullopt;
  std::uint64_t cd_offset = le32(tail, eocd + 16);
  std::uint64_t cd_size = le32(tail, eocd + 12);
  if (cd_offset == 0xFFFFFFFFu || cd_size == 0xFFFFFFFFu || le16(tail, eocd + 10) == 0xFFFF) {
    if (eocd < 20 || tail.compare(eocd - 20, 4, std::string_view("PK\x06\x07", 4)) != 0) return std::nullopt;
    std::string record;
    if (!read(le64(tail, eocd - 20 + 8), 56, record) || record.compare(0, 4, std::string_view("PK\x06\x06", 4)) != 0) {
      return std::nullopt;
    }
    cd_size = le64(record, 40);
    cd_offset = le64(record, 48);
  }
  if (cd_offset > size || cd_size > size - cd_offset) return std::nullopt;
  std::string cd;
  if (!read(cd_offset, static_cast<std::size_t>(cd_size), cd)) return std::nullopt;
  return cd;
}

// The offset of a local header that a directory record at `at` keeps in its ZIP64 field, which
// holds, in order, the sizes that are 0xFFFFFFFF in the record and then the offset.
std::optional<std::uint64_t> zip64_header_offset(std::string_view cd, std::size_t at, std::size_t name_len,
                                                 std::size_t extra_len) {
  const std::string_view extra = cd.substr(at + 46 + name_len, extra_len);
  const std::size_t skip = (le32(cd, at + 24) == 0xFFFFFFFFu ? 8 : 0) + (le32(cd, at + 20) == 0xFFFFFFFFu ? 8 : 0);
  for (std::size_t e = 0; e + 4 <= extra.size();) {
    const std::size_t len = le16(extra, e + 2);
    if (le16(extra, e) == 0x0001 && skip + 8 <= len && e + 4 + len <= extra.size()) return le64(extra, e + 4 + skip);
    e += 4 + len;
  }
  return std::nullopt;
}

// The first `count` records of a central directory, as far as they can be read: `followed`
// when every one was.
struct DirectoryRecords {
  std::vector<Listed> listed;
  bool followed = true;
};
DirectoryRecords directory_records(std::string_view cd, zip_int64_t count) {
  DirectoryRecords records;
  records.listed.reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    if (at + 46 > cd.size() || cd.compare(at, 4, std::string_view("PK\x01\x02", 4)) != 0) {
      records.followed = false;
      break;
    }
    const std::size_t name_len = le16(cd, at + 28), extra_len = le16(cd, at + 30), comment_len = le16(cd, at + 32);
    if (at + 46 + name_len + extra_len + comment_len > cd.size()) {
      records.followed = false;
      break;
    }
    std::optional<std::uint64_t> offset = le32(cd, at + 42);
    if (*offset == 0xFFFFFFFFu) offset = zip64_header_offset(cd, at, name_len, extra_len);
    if (!offset) {
      records.followed = false;
      break;
    }
    records.listed.push_back({*offset, 30 + name_len, at});
    at += 46 + name_len + extra_len + comment_len;
  }
  return records;
}

// What the local header of each listed entry says, read in the order the headers lie in the file,
// and where each entry's packed bytes begin.
enum class Seen : std::uint8_t { agrees, named_otherwise, lost };
struct LocalHeaders {
  std::vector<Seen> seen;
  std::vector<std::uint64_t> offsets;
};
LocalHeaders local_headers(const ByteReader& read, const std::vector<Listed>& listed, std::string_view cd) {
  LocalHeaders out{std::vector<Seen>(listed.size(), Seen::agrees), std::vector<std::uint64_t>(listed.size())};
  HeaderReads headers(read, listed);
  std::string local;
  for (const std::size_t i : headers.order()) {
    const Listed& entry = listed[i];
    const std::size_t name_len = entry.size - 30;
    // The header and the name it should give, in one read (a header that names another, shorter
    // name may end the archive early: it is read again alone).
    if ((!headers.read(entry.offset, entry.size, local) && !headers.read(entry.offset, 30, local)) ||
        local.compare(0, 4, std::string_view("PK\x03\x04", 4)) != 0) {
      out.seen[i] = Seen::lost;
      continue;
    }
    const std::size_t local_len = le16(local, 26), local_extra = le16(local, 28);
    out.offsets[i] = entry.offset + 30 + local_len + local_extra;
    if (local_len != name_len || local.size() != entry.size || std::string_view(local).substr(30) != entry.name_in(cd)) {
      out.seen[i] = Seen::named_otherwise;
    }
  }
  return out;
}

// The first entry, in the directory's order, whose header is not as the directory says.
std::optional<std::size_t> first_not_as_listed(const std::vector<Seen>& seen) {
  const auto it = std::ranges::find_if(seen, [](Seen s) { return s != Seen::agrees; });
  if (it == seen.end()) return std::nullopt;
  return static_cast<std::size_t>(it - seen.begin());
}

Status named_otherwise_failure(const ArchiveState& state, std::size_t i, const Listed& entry, std::string_view cd) {
  const char* decoded =
      zip_get_name(state.archive, static_cast<zip_uint64_t>(i), state.limits.strict_names ? ZIP_FL_ENC_STRICT : 0);
  return fail(fmt::format("entry named otherwise in its local header ({})",
                          decoded ? std::string_view(decoded) : entry.name_in(cd)));
}

// An entry whose local header names another file than its central directory record: the
// archive library reads by the central directory, other programs by the local headers (or
// refuse the archive). Only a disagreement seen is refused; a central directory this walk
// cannot follow (prefixed data, damage the library copes with), or a header it cannot read
// before the first disagreement, is left to the library. One pass over the central directory
// and its headers read as HeaderReads reads them.
// The walk also notes where each entry's packed bytes begin (into `state.data_offsets`, left
// empty when the walk cannot follow the directory).
Status checked_local_names(ArchiveState& state, std::uint64_t size, const ByteReader& read) {
  const zip_int64_t count = zip_get_num_entries(state.archive, 0);
  if (count <= 0 || size < 22) return {};
  const std::optional<std::string> cd = central_directory(size, read);
  if (!cd) return {};
  const DirectoryRecords records = directory_records(*cd, count);
  LocalHeaders headers = local_headers(read, records.listed, *cd);
  if (const auto first = first_not_as_listed(headers.seen)) {
    if (headers.seen[*first] == Seen::lost) return {};
    return named_otherwise_failure(state, *first, records.listed[*first], *cd);
  }
  if (records.followed) state.data_offsets = std::move(headers.offsets);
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
// leaves them to a descriptor after the data); `appended`, whether all of that stands shifted on
// by the bytes between where the record says its directory begins and where it does, as an
// archive's does when other bytes were put before it. Of a directory that stands unshifted,
// `data_offsets` (when given) gets where each entry's packed bytes begin.
bool directory_stands(const EndRecord& r, const ByteReader& read, bool appended,
                      std::vector<std::uint64_t>* data_offsets = nullptr) {
  if (r.directory_size > r.at || r.directory_at > r.at - r.directory_size) return false;
  const std::uint64_t shift = r.at - r.directory_size - r.directory_at;
  if (appended != (shift > 0)) return false;
  if (r.count == 0) return r.directory_size == 0;
  if (r.directory_size > (64ull << 20)) return false;
  std::string cd;
  if (!read(r.directory_at + shift, static_cast<std::size_t>(r.directory_size), cd)) return false;
  std::size_t at = 0;
  std::vector<Listed> listed;
  listed.reserve(static_cast<std::size_t>(r.count));
  for (std::uint64_t i = 0; i < r.count; ++i) {
    if (at + 46 > cd.size() || cd.compare(at, 4, std::string_view("PK\x01\x02", 4)) != 0) return false;
    const std::size_t name_len = le16(cd, at + 28), extra_len = le16(cd, at + 30), comment_len = le16(cd, at + 32);
    if (at + 46 + name_len + extra_len + comment_len > cd.size()) return false;
    const std::uint64_t offset = le32(cd, at + 42);
    if (offset == 0xFFFFFFFFu || offset >= r.directory_at) return false;
    listed.push_back({offset + shift, 30 + name_len, at});
    at += 46 + name_len + extra_len + comment_len;
  }
  if (at != cd.size()) return false;
  const bool keep = data_offsets && !appended;
  std::vector<std::uint64_t> offsets(keep ? listed.size() : 0);
  HeaderReads headers(read, listed);
  std::string local;
  for (const std::size_t i : headers.order()) {
    const Listed& entry = listed[i];
    const std::size_t name_len = entry.size - 30;
    const std::size_t record = entry.record;
    if (!headers.read(entry.offset, entry.size, local) || local.compare(0, 4, std::string_view("PK\x03\x04", 4)) != 0 ||
        le16(local, 26) != name_len || std::string_view(local).substr(30) != entry.name_in(cd)) {
      return false;
    }
    const bool described_after = (le16(local, 6) & 0x0008) != 0;
    if (!described_after && (le32(local, 14) != le32(cd, record + 16) || le32(local, 18) != le32(cd, record + 20))) {
      return false;
    }
    if (keep) offsets[i] = entry.offset + entry.size + le16(local, 28);
  }
  if (keep) *data_offsets = std::move(offsets);
  return true;
}

}  // namespace

// Where the archive in a file of `size` bytes ends: the file's end, unless the end record found
// last (the one the archive library reads) gives a directory that does not stand while an
// earlier one's does, as when a shorter archive was written over a longer one without cutting
// the file. The earlier record is looked for in the last 64 MiB. None when the bytes after that
// earlier archive are an archive too (its directory standing, shifted, before the last record):
// other programs read that last archive, so reading the first would edit what they never show.
std::optional<std::uint64_t> archive_end(std::uint64_t size, const ByteReader& read,
                                         std::vector<std::uint64_t>* data_offsets) {
  if (size < 22) return size;
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, 65557);
  std::string tail;
  if (!read(size - tail_size, static_cast<std::size_t>(tail_size), tail)) return size;
  const std::size_t last_at = tail.rfind(std::string_view("PK\x05\x06", 4));
  if (last_at == std::string::npos) return size;
  const auto last = end_record_at(size, read, size - tail_size + last_at);
  // A ZIP64 record, or one that stands: the archive library's reading holds.
  if (!last || directory_stands(*last, read, false, data_offsets)) return size;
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
      if (const auto earlier = end_record_at(size, read, from + at);
          earlier && directory_stands(*earlier, read, false, data_offsets)) {
        if (directory_stands(*last, read, true)) {
          if (data_offsets) data_offsets->clear();
          return std::nullopt;
        }
        return earlier->end;
      }
    }
    end = from;
  }
  return size;
}

// What every open ends with: the archive's state, its budget for an archive of `size` bytes, and
// the checks of its entry count, of its names and of its local headers (read through `read`, the
// archive ending at `end`). The state discards the archive if a check fails.
Result<std::unique_ptr<ArchiveState>> opened_state(zip_t* archive, const ZipLimits& limits, std::uint64_t size,
                                                   std::uint64_t end, const ByteReader& read,
                                                   const std::vector<std::uint64_t>* walked) {
  auto state = std::make_unique<ArchiveState>();
  state->archive = archive;
  state->limits = limits;
  set_budget(*state, size);
  BASE_TRY_VOID(checked_count(*state));
  BASE_TRY_VOID(checked_names(*state));
  // The walk that found where the archive ends read every local header of the directory the
  // library reads, each naming its entry as the directory does.
  if (walked && !walked->empty() && walked->size() == static_cast<std::uint64_t>(zip_get_num_entries(archive, 0))) {
    state->data_offsets = *walked;
    return state;
  }
  BASE_TRY_VOID(checked_local_names(*state, end, read));
  return state;
}

}  // namespace base::zip_detail
