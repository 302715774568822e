// Where an entry's packed bytes lie in its source: the place an opened archive gives, the notes of
// places checked once for a file, and the reads and checks of a place's bytes.
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "base/fs.h"
#include "base/zip_internal.h"

namespace base {

namespace zip_detail {

// One instance serves the whole process, built on first use. Its own mutex guards it, so callers
// need no lock.
CheckedPlaces& checked_places() {
  static CheckedPlaces places;
  return places;
}

// Callers come here only after the whole entry passed its check, since zip_check_place later
// trusts the note and skips inflating. A stored place needs no note: its packed bytes are its
// contents, so the directory's CRC already covers them.
void note_checked(const ZipEntryPlace& place, std::uint32_t packed_crc) {
  if (!place.source || !place.deflated) return;
  if (const auto file = SourceIdentity::of(*place.source)) {
    checked_places().note(*file, place.offset, {place.packed_size, place.crc, packed_crc});
  }
}

}  // namespace zip_detail

using zip_detail::checked_places;
using zip_detail::code_text;
using zip_detail::note_checked;
using zip_detail::SourceIdentity;

// A note counts only while the file's identity, the offset, the packed size and the directory CRC
// all match. A source that was not made from a file has no identity, so nothing is found for it.
std::optional<std::uint32_t> zip_checked_crc(const ZipEntryPlace& place) {
  if (!place.source) return std::nullopt;
  const auto file = SourceIdentity::of(*place.source);
  if (!file) return std::nullopt;
  return checked_places().find(*file, place.offset, place.packed_size, place.crc);
}

// The bound on data_offsets also covers an archive whose directory could not be followed: the
// vector is empty then, so no index has a place.
std::optional<ZipEntryPlace> ZipArchive::place(std::uint64_t index) const {
  if (!state_->source || index >= state_->data_offsets.size()) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(state_->archive, index, 0, &st) != 0) return std::nullopt;
  constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  // libzip marks in st.valid which fields it filled in; the ones used below are read only once all
  // four are marked.
  if ((st.valid & needed) != needed) return std::nullopt;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return std::nullopt;
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return std::nullopt;
  if (st.comp_method == ZIP_CM_STORE && st.comp_size != st.size) return std::nullopt;
  const std::uint64_t offset = state_->data_offsets[index];
  const std::uint64_t size = state_->source->size();
  // Subtracting after the first test keeps the sum from wrapping. With a source of 1000 bytes and
  // an offset of 900, a packed size of 200 is refused because only 100 bytes remain.
  if (offset > size || st.comp_size > size - offset) return std::nullopt;
  return ZipEntryPlace{state_->source, offset, st.comp_size, st.size, st.crc, st.comp_method == ZIP_CM_DEFLATE, std::nullopt};
}

std::optional<std::uint32_t> zip_packed_crc(const ZipEntryPlace& place) {
  if (!place.source) return std::nullopt;
  std::uint32_t crc = 0;
  char block[64 * 1024];
  // The CRC is carried from block to block, so 150000 bytes are taken as 65536, 65536 and 18928
  // and give the same value as one pass. An empty place gives 0.
  for (std::uint64_t at = 0; at < place.packed_size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, place.packed_size - at));
    if (!place.source->read(place.offset + at, n, block)) return std::nullopt;
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, block, n));
    at += n;
  }
  return crc;
}

ZipPlaceFailure ZipPlaceFailure::of_read(int failed) {
  if (failed == ZipSource::kEndedEarly) return {Kind::short_read, 0, "cannot read its packed bytes"};
  return {Kind::io, failed, errno_text(failed)};
}

std::expected<std::string, ZipPlaceFailure> zip_read_place(const ZipEntryPlace& place, std::uint64_t max) {
  using Kind = ZipPlaceFailure::Kind;
  const auto damaged = [](std::string why) { return std::unexpected(ZipPlaceFailure{Kind::damaged, 0, std::move(why)}); };
  // The declared size is compared with the limit before the source is read or a buffer is sized
  // from it.
  if (place.size > max) {
    return std::unexpected(
        ZipPlaceFailure{Kind::too_large, 0, fmt::format("declares {} bytes, more than the limit of {}", place.size, max)});
  }
  if (!place.source) return std::unexpected(ZipPlaceFailure::of_read(ZipSource::kEndedEarly));
  std::string out;
  std::string packed;
  // Stored bytes are read straight into the result; only deflated ones need a second buffer.
  std::string& read_into = place.deflated ? packed : out;
  read_into.resize(static_cast<std::size_t>(place.packed_size));
  if (const int failed = place.source->read_at(place.offset, read_into.size(), read_into.data()); failed != 0) {
    return std::unexpected(ZipPlaceFailure::of_read(failed));
  }
  if (place.deflated) {
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater) return std::unexpected(ZipPlaceFailure{Kind::io, ENOMEM, code_text(ZIP_ER_MEMORY)});
    out.resize(static_cast<std::size_t>(place.size));
    std::size_t got = 0;
    // Because got is passed, libdeflate accepts output shorter than the buffer. An entry declaring
    // 100 bytes that inflates to 80 succeeds here, is cut to 80 below and is then judged by its
    // CRC.
    const auto result =
        libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(), out.data(), out.size(), &got);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
      return damaged(fmt::format("inflates to more than the {} bytes it declares", place.size));
    if (result != LIBDEFLATE_SUCCESS) return damaged("its packed data is damaged");
    out.resize(got);
  }
  // A deflated entry may hold less than it declares (as the archive library reads it too).
  if (libdeflate_crc32(0, out.data(), out.size()) != place.crc) return damaged(code_text(ZIP_ER_CRC));
  // An entry shorter than declared is returned but not noted: ZipPlaceStream::finish refuses such
  // an entry, and a note would let zip_check_place pass it without inflating.
  if (place.deflated && out.size() == place.size) {
    note_checked(place, static_cast<std::uint32_t>(libdeflate_crc32(0, packed.data(), packed.size())));
  }
  return out;
}

struct ZipPlaceStream::Inflater {
  // Zeroed because inflateInit2 reads the allocator and input fields; null allocators select
  // zlib's own.
  z_stream stream{};
  bool ready = false;
  bool ended = false;
  std::vector<unsigned char> in;   // packed bytes taken in
  // Doubled before each use, so the reads are of 4, 8, 16, 32 and then 64 KiB.
  std::size_t in_block = 2048;     // what the last of them was, doubled up to 64 KiB
  std::vector<unsigned char> out;  // inflated bytes not given yet
  std::size_t out_at = 0;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

// A constructor cannot return a failure, so it is kept in error_: next then gives 0 and finish
// reports it.
ZipPlaceStream::ZipPlaceStream(ZipEntryPlace place) : place_(std::move(place)) {
  if (!place_.source) {
    read_failed(ZipSource::kEndedEarly);
  } else if (place_.deflated) {
    inflater_ = std::make_unique<Inflater>();
    // Negative window bits mean raw deflate, the form ZIP entries hold, with no zlib header or
    // trailer.
    inflater_->ready = inflateInit2(&inflater_->stream, -MAX_WBITS) == Z_OK;
    if (!inflater_->ready) {
      error_ = code_text(ZIP_ER_MEMORY);
      failure_ = ZipPlaceFailure::Kind::io;
    }
  }
}

// Defined here, where Inflater is a complete type and can be destroyed.
ZipPlaceStream::~ZipPlaceStream() = default;

void ZipPlaceStream::read_failed(int failed) {
  ZipPlaceFailure why = ZipPlaceFailure::of_read(failed);
  error_ = std::move(why.reason);
  failure_ = why.kind;
}

// Gives at most n bytes, often fewer, and 0 both at the end and on failure; error_ tells the two
// apart and, once set, stops every later call. With a null out the bytes are dropped but still
// counted and added to the CRC, which finish needs.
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
    if (const int failed = place_.source->read_at(place_.offset + at_, got, into)) {
      read_failed(failed);
      return 0;
    }
    crc_ = static_cast<std::uint32_t>(libdeflate_crc32(crc_, into, got));
  } else {
    Inflater& z = *inflater_;
    constexpr std::size_t kBlock = 64 * 1024;
    // One inflate call may take input and yield nothing, so this repeats until bytes are waiting
    // or the stream ends.
    while (z.out_at == z.out.size()) {
      if (z.ended) return 0;
      z.out.resize(kBlock);
      z.out_at = 0;
      // The input buffer is refilled only when used up, since next_in points into it. Once no
      // packed bytes are left, take is 0 and inflate still runs to hand over output it holds back.
      if (z.stream.avail_in == 0) {
        // A read of a picture's first bytes takes a few KiB; a longer one, blocks that grow.
        z.in_block = std::min(kBlock, z.in_block * 2);
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(z.in_block, place_.packed_size - packed_at_));
        z.in.resize(take);
        if (const int failed =
                take > 0 ? place_.source->read_at(place_.offset + packed_at_, take, reinterpret_cast<char*>(z.in.data()))
                         : 0) {
          read_failed(failed);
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
      // Cut to what was produced: with 60000 of 65536 bytes left unused, 5536 remain.
      z.out.resize(z.out.size() - z.stream.avail_out);
      if (rc == Z_STREAM_END) {
        z.ended = true;
      } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.stream.avail_in == 0 && packed_at_ < place_.packed_size)) {
        // Z_BUF_ERROR only says that no progress was possible, so it is let through while the
        // input is spent and more packed bytes can be read.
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
  // Checked after counting: with 100 bytes declared and 90 given, a further 20 make 110, and the
  // call returns 0 even though out was written to.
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

// Skipped bytes are still read and inflated, as the CRC must cover the entry from its first byte.
bool ZipPlaceStream::skip(std::uint64_t n) {
  while (n > 0) {
    const std::size_t got = next(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1 << 20)), nullptr);
    if (got == 0) return false;
    n -= got;
  }
  return true;
}

std::expected<void, ZipPlaceFailure> ZipPlaceStream::finish() {
  using Kind = ZipPlaceFailure::Kind;
  // Drains what the caller left unread, so that the size and CRC compared below are those of the
  // whole entry.
  while (next(1 << 20, nullptr) > 0) {
  }
  if (error_) return std::unexpected(ZipPlaceFailure{failure_, 0, *error_});
  if (place_.deflated && !inflater_->ended) return std::unexpected(ZipPlaceFailure{Kind::damaged, 0, "its packed data is damaged"});
  if (at_ != place_.size || crc_ != place_.crc) return std::unexpected(ZipPlaceFailure{Kind::damaged, 0, code_text(ZIP_ER_CRC)});
  // Deflate data may end before the packed bytes do; packed_crc_ would then cover only part of
  // them and is not noted.
  if (place_.deflated && packed_at_ == place_.packed_size) note_checked(place_, packed_crc_);
  return {};
}

std::expected<void, ZipPlaceFailure> zip_check_place(const ZipEntryPlace& place) {
  // Known good packed bytes are checked by their own CRC, which needs no inflating.
  if (const auto known = place.packed_crc ? place.packed_crc : zip_checked_crc(place)) {
    // The packed bytes are checked as if they were a stored entry: 1000 bytes that inflate to 5000
    // are read as 1000 plain bytes and compared with the known packed CRC.
    ZipEntryPlace packed = place;
    packed.deflated = false;
    packed.size = place.packed_size;
    packed.crc = *known;
    return ZipPlaceStream(std::move(packed)).finish();
  }
  return ZipPlaceStream(place).finish();
}

}  // namespace base
