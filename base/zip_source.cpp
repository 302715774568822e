// The bytes an archive is opened over (a buffer, or a file kept open), and the opening of an
// archive over them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/fs.h"
#include "base/zip_internal.h"

namespace base {

using zip_detail::ByteReader;
using zip_detail::code_text;
using zip_detail::mtime_ns;
using zip_detail::opened_state;
using zip_detail::saturating_add;

namespace {

// The small reads the archive library makes of a source that is not in memory, served from a
// window read ahead of them: the library reads the central directory a record and then its
// names at a time, and an entry's local header in a few reads of a few dozen bytes, each a read
// of the file of its own otherwise. The window grows only while the reads run on into it
// (doubling from 1 KiB up to 64 KiB, as along the directory) and is 1 KiB again after a read
// that lands elsewhere (as the header of each entry opened does), so that opening an entry costs
// a read of about its header and its small data, not a window of the entry after it. Larger
// reads go to the source as they come. One per archive, so that readers on several threads
// share nothing.
class ReadAhead {
 public:
  static constexpr std::size_t kLeast = 1024;
  static constexpr std::size_t kMost = 64 * 1024;
  explicit ReadAhead(const ZipSource& source) : source_(source) {}
  int read(std::uint64_t offset, std::size_t n, char* out) {
    if (source_.bytes() || n > kMost / 4) return source_.read_at(offset, n, out);
    const std::uint64_t end = at_ + held_.size();
    if (offset < at_ || offset > end || n > end - offset) {
      if (offset > source_.size() || n > source_.size() - offset) return ZipSource::kEndedEarly;
      // Running on: the read begins in the window or no further past it than the window is long.
      const bool runs_on = !held_.empty() && offset >= at_ && offset <= saturating_add(end, window_);
      window_ = runs_on ? std::min(kMost, 2 * window_) : kLeast;
      held_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, window_), source_.size() - offset)));
      if (const int failed = source_.read_at(offset, held_.size(), held_.data())) {
        held_.clear();
        return failed;
      }
      at_ = offset;
    }
    std::copy_n(held_.data() + (offset - at_), n, out);
    return 0;
  }

 private:
  const ZipSource& source_;
  std::size_t window_ = kLeast;
  std::uint64_t at_ = 0;
  std::string held_;
};

// Reads of a source, which it must outlive: the walks of the local headers read ahead in their
// own way (see HeaderReads), so each read here is a read of the source.
ByteReader reader_of(const ZipSource& source) {
  return [&source](std::uint64_t offset, std::size_t n, std::string& out) {
    out.resize(n);
    return source.read(offset, n, out.data());
  };
}

// The library's reads of a file source's first `end` bytes, by position: each archive keeps its
// own place, so that archives of one source read on several threads at once, none at another's.
struct PositionedRead {
  std::shared_ptr<const ZipSource> source;
  std::uint64_t end = 0;
  std::uint64_t at = 0;
  zip_error_t error{};
  ReadAhead ahead{*source};
};

zip_int64_t positioned_read(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& r = *static_cast<PositionedRead*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      r.at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::uint64_t n = std::min<std::uint64_t>(len, r.end - std::min(r.at, r.end));
      if (const int failed = n > 0 ? r.ahead.read(r.at, static_cast<std::size_t>(n), static_cast<char*>(data)) : 0) {
        zip_error_set(&r.error, ZIP_ER_READ, failed == ZipSource::kEndedEarly ? EIO : failed);
        return -1;
      }
      r.at += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &r.error);
      if (!st) return -1;
      zip_stat_init(st);
      st->size = r.end;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&r.error, data, len);
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to = zip_source_seek_compute_offset(r.at, r.end, data, len, &r.error);
      if (to < 0) return -1;
      r.at = static_cast<std::uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(r.at);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&r.error);
      delete &r;
      return 0;
    default:
      zip_error_set(&r.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_source_t* positioned_source(std::shared_ptr<const ZipSource> source, std::uint64_t end, zip_error_t* error) {
  auto* state = new PositionedRead{std::move(source), end, 0, {}};
  zip_error_init(&state->error);
  zip_source_t* from = zip_source_function_create(positioned_read, state, error);
  if (!from) {
    zip_error_fini(&state->error);
    delete state;
  }
  return from;
}

}  // namespace

const ZipSource::ArchiveEnd& ZipSource::archive_end() const {
  std::call_once(archive_end_once_, [this] {
    archive_end_.end = zip_detail::archive_end(size_, reader_of(*this), &archive_end_.data_offsets);
  });
  return archive_end_;
}

std::uint64_t zip_archive_end(const ZipSource& source) { return source.archive_end().end.value_or(source.size()); }

std::shared_ptr<const ZipSource> ZipSource::of_bytes(std::shared_ptr<const std::string> bytes) {
  std::shared_ptr<ZipSource> source(new ZipSource());
  source->size_ = bytes ? bytes->size() : 0;
  source->bytes_ = std::move(bytes);
  return source;
}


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
  if (const int failed = file.read_at(0, bytes->size(), bytes->data())) {
    return std::unexpected(failed == kEndedEarly ? EIO : failed);
  }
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

int ZipSource::read_at(std::uint64_t offset, std::size_t n, char* out) const {
  if (offset > size_ || n > size_ - offset) return kEndedEarly;
  if (bytes_) {
    std::copy_n(bytes_->data() + offset, n, out);
    return 0;
  }
  const auto failed = [this](int err) {
    if (err > 0) {
      last_read_failure_.store(err, std::memory_order_relaxed);
      read_failures_.fetch_add(1, std::memory_order_relaxed);
    }
    return err;
  };
  if (reads_) return failed(reads_(offset, n, out));
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno != 0 ? errno : EIO);
    if (got == 0) return kEndedEarly;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

std::shared_ptr<const ZipSource> ZipSource::of_reads(std::uint64_t size, Reads reads) {
  std::shared_ptr<ZipSource> source(new ZipSource());
  source->size_ = size;
  source->reads_ = std::move(reads);
  return source;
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
  const ZipSource& whole = *source;
  const ByteReader read_source = reader_of(whole);
  // Bytes past the archive's own end (another archive's tail) are left out of what the library
  // reads. A second archive after a first is refused: other programs read the second, this
  // library the first.
  const ZipSource::ArchiveEnd& found = whole.archive_end();
  if (!found.end) return fail(code_text(ZIP_ER_NOZIP));
  const std::uint64_t end = *found.end;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* from = source->bytes_ ? zip_source_buffer_create(source->bytes_->data(), end, 0, &error)
                                      : positioned_source(source, end, &error);
  zip_t* archive = BASE_TRY(zip_detail::archive_over(from, error));
  auto state = BASE_TRY(opened_state(archive, limits, whole.size(), end, read_source, &found.data_offsets));
  state->source = std::move(source);
  return ZipArchive(std::move(state));
}

}  // namespace base
