// Reading an archive's entries by the central directory, under the limits of base/zip.h.
#include <algorithm>

#include <fmt/format.h>

#include "base/zip_internal.h"

namespace base {

using zip_detail::ArchiveState;
using zip_detail::code_text;
using zip_detail::error_text;
using zip_detail::opened_state;
using zip_detail::saturating_add;

void zip_detail::FileClose::operator()(void* file) const { zip_fclose(static_cast<zip_file_t*>(file)); }

Result<zip_t*> zip_detail::archive_over(zip_source_t* from, zip_error_t& error) {
  if (!from) return fail(error_text(&error));
  zip_t* archive = zip_open_from_source(from, ZIP_RDONLY, &error);
  if (!archive) {
    zip_source_free(from);
    return fail(error_text(&error));
  }
  zip_error_fini(&error);
  return archive;
}

ZipArchive::ZipArchive(std::unique_ptr<ArchiveState> state) : state_(std::move(state)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::open_bytes(std::span<const std::uint8_t> bytes, const ZipLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = BASE_TRY(zip_detail::archive_over(source, error));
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

}  // namespace base
