#pragma once
// ZIP archives: reading entries under limits that bound what one archive can cost, and writing
// archives deterministically (the same entries give the same bytes, on any machine, in any
// time zone).
//
// Reading. An archive is opened read-only over bytes in memory or over a file, without the
// archive library's consistency check, so archives that other programs accept open here too.
// Entry names come from the central directory with the library's default name decoding;
// declared sizes are the central directory's uncompressed sizes. Only stored and deflated
// entries are read; an entry with another method, or an encrypted one, cannot be opened.
//
// No size an archive declares is trusted with memory: a read's buffer grows with the bytes the
// inflater actually hands back (an entry of known size whose size fits every limit is inflated
// in one call into a buffer of that size, and once such a size proved wrong, the archive's
// other entries are read in steps). A read stops at the first of: the caller's cap plus one
// byte, the entry's declared size plus one byte, the limit of one entry, and what is left of
// the archive's budget (max_inflated, or the archive's own size plus inflate_allowance when
// that is less). An entry whose declared size is already past one of those limits is refused
// before anything is inflated. No ratio of inflated to compressed bytes is a limit: real
// archives hold entries that pack at a thousand to one (a flat uncompressed picture), and the
// budget already bounds what an archive of any ratio can cost. Every byte the inflater hands
// back counts into the archive's `inflated()` total, also when the read then fails. A checksum mismatch at the end of an
// entry is a read error. A stop requested on the limits' token ends the read that is under
// way and refuses every later one.
//
// Error texts. The archive library's own messages ("Not a zip archive", "CRC error",
// "Compression method not supported", "No password provided", ...) are passed on unchanged,
// as "the ZIP reader's message". Texts of this module:
//   "too many entries (<count>)"                                   open, over max_entries
//   "duplicate entry (<name>)"                                     open, a second entry of one
//        part name (a leading '/', ASCII case, '\\' for '/', and "." and ".." segments applied;
//        directory entries are not counted)
//   "entry named otherwise in its local header (<name>)"           open, the central directory
//        and an entry's local header disagree on its name
//   "no entry <name>"                                              read(name)
// and of a read that a limit ended (ZipRead::error, after "<name>: " in read()):
//   "declares <n> bytes, more than the limit of <max>"             the entry's limit
//   "inflates to more than <max> bytes"                            the entry's limit
//   "inflates to more than the <n> bytes it declares"              the declared size
//   "declares <n> bytes: the archive inflates to more than <max> bytes in all"   the budget
//   "the archive inflates to more than <max> bytes in all"         the budget
//   "the read was stopped"                                         the stop token
//   "<name>: <message>"                                            read, the library's failure
//   "could not build the archive: <message>"                       write
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace base {

// What a package may inflate to beyond its own size. The largest real deck we know of inflates
// to 7.4 MiB, 5.7 MB more than its file; this allows more than twenty times that.
inline constexpr std::uint64_t kZipInflateAllowance = 128ull * 1024 * 1024;

struct ZipLimits {
  std::uint64_t max_entries = 50'000;                     // entries in the central directory
  std::uint64_t max_entry_size = 512ull * 1024 * 1024;    // one entry, declared and inflated
  std::uint64_t max_inflated = 4ull * 1024 * 1024 * 1024; // every byte inflated from the archive
  // The archive's budget is at most its own size plus this (UINT64_MAX: max_inflated alone).
  std::uint64_t inflate_allowance = kZipInflateAllowance;
  std::uint64_t max_reserve = 16ull * 1024 * 1024;        // initial buffer of a read in steps
  // Entry names as the format says: UTF-8 when the entry's flag bit 11 is set, else code page
  // 437 (turned into UTF-8). Otherwise the library guesses the encoding.
  bool strict_names = false;
  // A stop requested here ends the read under way at its next block and refuses later reads.
  std::stop_token stop{};
};

// Which limit of the archive ended a read (the caller's own cap is not one of them).
enum class ZipLimit { none, declared, entry, budget, stopped };

// What a bounded read of one entry gave.
struct ZipRead {
  std::vector<std::uint8_t> bytes;   // at most cap + 1 bytes; none when a limit ended the read
  std::uint64_t inflated = 0;        // bytes the inflater returned, also on error
  std::optional<std::string> error;  // the ZIP reader's message, or the text of the limit
  ZipLimit limit = ZipLimit::none;   // set (with error) when a limit of the archive ended the read
  bool over(std::uint64_t cap) const { return bytes.size() > cap; }
};

namespace zip_detail {
struct SourceIdentity;
}  // namespace zip_detail

// The bytes an archive was opened over, shared by the archive and by whatever keeps a place in
// it: a buffer, or a file kept open (so a file replaced under its name since stays readable as
// it was, and one changed in place is noticed by its size and modification time).
class ZipSource {
 public:
  static std::shared_ptr<const ZipSource> of_bytes(std::shared_ptr<const std::string> bytes);
  // A file opened for reading (see open_regular_file); the source owns the descriptor, which is
  // read by position only, so that any number of archives of the source read at once, each at
  // its own place. The error is the errno of its fstat.
  static std::expected<std::shared_ptr<const ZipSource>, int> of_file(int fd);
  // The same, but a file of at most `whole_below` bytes is read whole in one read and closed: its
  // bytes are the source, which keeps the file's identity (see zip_checked_crc). The error is the
  // errno of its fstat or read (EIO for a file that ends early).
  static std::expected<std::shared_ptr<const ZipSource>, int> of_file_read_below(int fd, std::uint64_t whole_below);
  ~ZipSource();
  ZipSource(const ZipSource&) = delete;
  ZipSource& operator=(const ZipSource&) = delete;
  std::uint64_t size() const { return size_; }
  // The bytes of a source made of bytes; null for a file.
  const std::string* bytes() const { return bytes_.get(); }
  // `n` bytes at `offset` into `out`; false past the end or when the read fails.
  bool read(std::uint64_t offset, std::size_t n, char* out) const { return read_at(offset, n, out) == 0; }
  // The same, saying why a read failed: 0 when it did not, the errno of a failed read, or
  // kEndedEarly past the end or when the file ends before the bytes do.
  static constexpr int kEndedEarly = -1;
  int read_at(std::uint64_t offset, std::size_t n, char* out) const;
  // A source whose bytes are read through `reads` (0 or a failure as read_at gives it), a file
  // system's own reads: no file identity, nothing to look at for a change.
  using Reads = std::function<int(std::uint64_t offset, std::size_t n, char* out)>;
  static std::shared_ptr<const ZipSource> of_reads(std::uint64_t size, Reads reads);
  // Fails for a file whose size or modification time is no longer what it was when opened:
  // "the file changed since it was read".
  Status unchanged() const;
  // How many reads of the source failed with an errno (a read error of the disk, not an end met
  // early), and the errno of the last: an archive that would not open over it while one failed
  // is unreadable, not damaged.
  std::uint64_t read_failures() const { return read_failures_.load(std::memory_order_relaxed); }
  int last_read_failure() const { return last_read_failure_.load(std::memory_order_relaxed); }

 private:
  ZipSource() = default;
  friend class ZipArchive;
  friend struct zip_detail::SourceIdentity;
  friend std::uint64_t zip_archive_end(const ZipSource& source);
  std::shared_ptr<const std::string> bytes_;
  Reads reads_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::int64_t mtime_ns_ = 0;
  mutable std::atomic<std::uint64_t> read_failures_{0};
  mutable std::atomic<int> last_read_failure_{0};
  // The file's device and inode, for a source read from a file (also one read whole).
  bool from_file_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  // Where the archive in it ends (zip_archive_end; none for a file of more than one archive), and
  // where each entry's packed bytes begin when the walk that found that end read every local
  // header of its directory (else empty): found once, since every opening of the source and
  // every digest of its directory asks, and finding it reads each entry's local header.
  struct ArchiveEnd {
    std::optional<std::uint64_t> end;
    std::vector<std::uint64_t> data_offsets;
  };
  const ArchiveEnd& archive_end() const;
  mutable std::once_flag archive_end_once_;
  mutable ArchiveEnd archive_end_;
};

// Where an entry's packed bytes lie in its archive's source, with what the central directory
// says of them: enough to inflate the entry later, or to copy it into another archive as it is.
struct ZipEntryPlace {
  std::shared_ptr<const ZipSource> source;
  std::uint64_t offset = 0;       // of the packed bytes, past the local header
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;         // the bytes it inflates to, as declared
  std::uint32_t crc = 0;
  bool deflated = false;          // else stored
  // The CRC-32 of the packed bytes themselves, taken when a read had checked them: a copy then
  // checks the packed bytes against it, without inflating them again.
  std::optional<std::uint32_t> packed_crc;
};

// Where the archive in a source ends: the source's size, or, when the directory the last end
// record gives does not stand (its entries' local headers are not where it says) and an earlier
// end record's directory does, the end of that record, as when a shorter archive was written
// over a longer one without cutting the file. open_source reads the archive to that end. When
// the bytes after that earlier archive are a whole archive too, its every offset shifted alike
// (a second archive appended to a first), the file holds more than one archive: this gives the
// source's size, and open_source refuses it ("Not a zip archive", as the archive library
// refuses such a file when it cannot choose by itself), since other programs read the last.
std::uint64_t zip_archive_end(const ZipSource& source);

// The CRC-32 of a place's packed bytes as its source holds them now; none when they cannot be read.
std::optional<std::uint32_t> zip_packed_crc(const ZipEntryPlace& place);

// The CRC-32 of a place's packed bytes as they were when they were last checked against what
// they inflate to, for a place in a file whose device, inode, size and modification time are
// still those of that check; none otherwise. A check is noted by a whole read of a deflated place
// (zip_read_place), by a copy that inflated it to check it, and by the package writer for every
// entry of a file it wrote (zip_write_package_to), so that a deflated entry is inflated to be
// checked once for a file, not by every copy. The notes of the last 16 files are kept.
std::optional<std::uint32_t> zip_checked_crc(const ZipEntryPlace& place);

// Why a place's bytes could not be had, as the read that failed found it.
struct ZipPlaceFailure {
  enum class Kind {
    io,          // the source's read failed (`error` its errno): "<the system's reason>"
    short_read,  // the source ended before the packed bytes did: "cannot read its packed bytes"
    damaged,     // the bytes read are not what the directory says: "its packed data is damaged",
                 // "inflates to more than the <n> bytes it declares", "CRC error"
    too_large,   // "declares <n> bytes, more than the limit of <max>"
  };
  Kind kind = Kind::io;
  int error = 0;  // of an io failure
  std::string reason;
  // A failure of the read itself, which may pass next time; the others hold while the source
  // is the one read.
  bool unreadable() const { return kind == Kind::io || kind == Kind::short_read; }
  // The failure of a source's read_at (its errno, or ZipSource::kEndedEarly).
  static ZipPlaceFailure of_read(int failed);
};

// The inflated bytes of an entry by its place, when they are at most `max` bytes (checked
// against the declared size before anything is read); a deflated entry that holds fewer bytes
// than it declares gives the bytes it holds, when their CRC is the directory's. The packed
// bytes are read once, and their verdict is that read's.
std::expected<std::string, ZipPlaceFailure> zip_read_place(const ZipEntryPlace& place, std::uint64_t max);

// A place's bytes read in order, a block at a time, never held whole: a stored entry's read from
// its source, a deflated one's inflated as they are asked for (what is skipped is inflated too).
// finish() takes what is left and checks the whole against the directory's size and CRC (and
// notes a deflated entry that passes, see zip_checked_crc).
class ZipPlaceStream {
 public:
  explicit ZipPlaceStream(ZipEntryPlace place);
  ~ZipPlaceStream();
  ZipPlaceStream(const ZipPlaceStream&) = delete;
  ZipPlaceStream& operator=(const ZipPlaceStream&) = delete;
  // The next `n` bytes into `out`; false when fewer are left or they cannot be read or inflated.
  bool read(std::size_t n, char* out);
  bool skip(std::uint64_t n);
  // Bytes given or skipped so far.
  std::uint64_t at() const { return at_; }
  // Errors as zip_read_place's (but too_large).
  std::expected<void, ZipPlaceFailure> finish();

 private:
  // Up to `n` more bytes into `out` (null: dropped); gives how many, 0 at the end or on error.
  std::size_t next(std::size_t n, char* out);
  ZipEntryPlace place_;
  std::uint64_t at_ = 0;         // of the bytes
  std::uint64_t packed_at_ = 0;  // of the packed bytes taken in
  std::uint32_t crc_ = 0;
  std::uint32_t packed_crc_ = 0;
  void read_failed(int failed);
  std::optional<std::string> error_;
  ZipPlaceFailure::Kind failure_ = ZipPlaceFailure::Kind::damaged;  // of error_
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
};

// Reads a place's bytes through and checks them (see ZipPlaceStream::finish), holding none.
std::expected<void, ZipPlaceFailure> zip_check_place(const ZipEntryPlace& place);

namespace zip_detail {
struct ArchiveState;
struct FileClose {
  void operator()(void* file) const;
};
}  // namespace zip_detail

// One opened entry of an archive. It must not outlive its archive.
class ZipEntry {
 public:
  const std::string& name() const { return name_; }
  std::uint64_t declared_size() const { return declared_size_; }
  // A directory entry: the name ends with '/' or '\'.
  bool is_directory() const;
  // Reads the inflated bytes until the end of the entry, cap + 1 bytes, or a limit of the
  // archive, whichever comes first. One call per entry.
  ZipRead read_bounded(std::uint64_t cap);
  // The same into text.
  struct Text {
    std::string bytes;
    std::optional<std::string> error;
    ZipLimit limit = ZipLimit::none;
  };
  Text read_bounded_text(std::uint64_t cap);

 private:
  friend class ZipArchive;
  // The read of both forms into `bytes` (a byte vector or a string); gives the bytes inflated.
  template <class Buffer>
  std::uint64_t read_into(Buffer& bytes, std::optional<std::string>& error, ZipLimit& limit, std::uint64_t cap);
  // A deflated entry of known size in one call, when it gives exactly its declared bytes
  // and checksum; false leaves `bytes` empty for the read in steps.
  template <class Buffer>
  bool read_whole(Buffer& bytes);
  zip_detail::ArchiveState* archive_ = nullptr;
  std::unique_ptr<void, zip_detail::FileClose> file_;
  std::string name_;
  std::uint64_t declared_size_ = 0;
  std::uint64_t index_ = 0;
  std::uint64_t compressed_size_ = 0;  // as the central directory gives it
  std::optional<std::uint32_t> crc_;  // the central directory's checksum, when given
  bool deflated_ = false;
  bool stored_ = false;
};

class ZipArchive {
 public:
  // Opens the archive over `bytes`, which are not copied and must outlive the archive.
  // Errors: the ZIP reader's message; "too many entries (<count>)"; "duplicate entry (<name>)";
  // "entry named otherwise in its local header (<name>)".
  static Result<ZipArchive> open_bytes(std::span<const std::uint8_t> bytes, const ZipLimits& limits = {});
  static Result<ZipArchive> open_bytes(std::string_view bytes, const ZipLimits& limits = {});
  // Opens the archive over a shared source (errors as open_bytes), so that places() can name
  // where its entries lie. A source of more than one archive is refused (see zip_archive_end).
  static Result<ZipArchive> open_source(std::shared_ptr<const ZipSource> source, const ZipLimits& limits = {});

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  std::uint64_t entry_count() const;
  // The index of the entry named exactly `name`, if any.
  std::optional<std::uint64_t> find(std::string_view name) const;
  // The name of entry `index` (counted from 0) as the central directory gives it, without
  // opening the entry; nothing for an index out of range.
  std::optional<std::string> entry_name(std::uint64_t index) const;
  // Opens entry `index` (counted from 0) for reading. Errors: the ZIP reader's message (an
  // encrypted entry, an unsupported method, a damaged local header, an index out of range).
  Result<ZipEntry> open_entry(std::uint64_t index);

  // Reads a whole entry under the limits (see the error texts above).
  Result<std::string> read(std::uint64_t index);
  Result<std::string> read(std::string_view name);

  // Where entry `index` lies, for an archive opened over a source: a stored or deflated entry,
  // not encrypted, whose local header the open's walk of the central directory read.
  std::optional<ZipEntryPlace> place(std::uint64_t index) const;

  // Bytes inflated so far by every read of this archive.
  std::uint64_t inflated() const;
  // Counts the bytes inflated from zero again, so that the reads after it may inflate the
  // whole budget: for a caller whose reads of one opening are each their own read (one slide
  // of a deck, then another), each bounded as a read of a new opening would be.
  void restart_inflated_count();
  // The most every read of this archive may inflate together (see the limits above).
  std::uint64_t budget() const;
  const ZipLimits& limits() const;

 private:
  explicit ZipArchive(std::unique_ptr<zip_detail::ArchiveState> state);
  std::unique_ptr<zip_detail::ArchiveState> state_;
};

// One entry to write: its name (UTF-8) and bytes, deflated unless `stored`. With `place`, the
// package writer copies the packed bytes from the place's source as they stand, neither
// inflated nor deflated again (`bytes` and `stored` are not read), its CRC the directory's, checked against the bytes as they are
// copied (against packed_crc when the place has one, else zip_checked_crc's, else the bytes
// inflated as they pass, the check then noted for zip_checked_crc): a
// place whose bytes no longer match it, or whose file changed, fails the write.
struct ZipWriteEntry {
  std::string_view name;
  std::string_view bytes;
  bool stored = false;
  const ZipEntryPlace* place = nullptr;
};

// Writes the entries, in order, as a ZIP archive. Every entry carries the DOS time
// 1980-01-01 00:00:00 and no extra fields, so the output depends on the entries only.
// An empty list gives the lone end-of-central-directory record.
Result<std::string> zip_write_deterministic(std::span<const ZipWriteEntry> entries);

// Writing a package, record by record (the local headers, the central directory and its end
// are written here, so that no pass is made over the bytes beyond the check of a copy):
// deflated entries at `deflate_level`, regular-file attributes with
// `unix_mode`, the DOS time 1980-01-01 00:00:00, no comments and no extra fields beyond the
// ZIP64 sizes that an entry above 0xFFFFFFFE bytes needs. A second entry with a name already
// written is refused. The failure names the entry (its index) or, without one, finishing.
// An entry to deflate whose bytes would pack at more than `max_deflate_ratio` to one is stored
// instead (0: no such limit): readers that guard against archive bombs refuse a whole package
// over one such entry, and a flat uncompressed picture packs at a thousand to one. Copied
// entries (from a place) keep their packing whatever its ratio.
struct ZipPackageOptions {
  int deflate_level = 6;
  std::uint32_t unix_mode = 0644;
  std::uint64_t max_deflate_ratio = 100;
};
struct ZipWriteFailure {
  std::optional<std::size_t> entry;  // the entry that could not be written; none: finishing
  std::string reason;                // in the archive library's words ("File already exists", ...)
  // The entry's place held packed bytes that are not what its directory says of them (reason:
  // "packed bytes other than its directory's checksum and size").
  bool place_mismatch = false;
  // The entry's place could not be read (reason: the system's, or "cannot read its packed bytes"
  // for a source that ended early).
  bool place_unreadable = false;
};
// What to write instead of a place's packed bytes that fail their check (the entry's index):
// bytes to write as a new entry (stored or deflated as the entry says), or none to fail the
// write. The entry is then written anew where it began, without starting the package again.
using ZipReplacement = std::function<std::optional<std::string_view>(std::size_t entry)>;
std::expected<std::string, ZipWriteFailure> zip_write_package(std::span<const ZipWriteEntry> entries,
                                                              const ZipPackageOptions& options = {},
                                                              const ZipReplacement& replace = {});
// The same, written in order to `fd` (a file open for writing at its start), so that a package
// is never held whole: a place's packed bytes pass through a block of 1 MiB, checked as they
// pass. A failed write leaves what it had written so far; the caller discards the file. A
// write to `fd` that fails is a failure of finishing: "Write error: <the system's reason>".
std::expected<void, ZipWriteFailure> zip_write_package_to(int fd, std::span<const ZipWriteEntry> entries,
                                                          const ZipPackageOptions& options = {},
                                                          const ZipReplacement& replace = {});

}  // namespace base
