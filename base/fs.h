#pragma once
// Files on disk: the one way stores and secrets reach disk (write_file_atomic), bounded reads,
// confinement of paths below a root, and keeping an unreadable store aside.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"

namespace base {

// The system's text for an errno value ("No such file or directory").
std::string errno_text(int err);

// An open file descriptor, closed when its holder goes out of scope (-1: none).
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);
  // Closes now and gives 0 or the close's errno (a delayed write error can surface here).
  int close();

 private:
  int fd_;
};

// Closes a file opened for reading. Where it holds the last hold on a large file that has no
// name any more (one replaced since it was opened), the close frees the file's cached pages and
// its blocks, which for hundreds of MB takes a tenth of a second: that close is made on a thread
// of its own, so that whoever lets go of the file (a reply, say) does not wait for it.
void close_read_file(int fd);

// Raises the process's soft limit on open descriptors to its hard limit (a server that holds
// many connections must not run out below what the system grants). Gives the soft limit in
// force afterwards.
std::uint64_t raise_open_file_limit();

// Writes all of `bytes` to `fd`, retrying short writes and EINTR. A socket is written with
// MSG_NOSIGNAL, so a peer that went away gives EPIPE instead of killing the process. The
// error is the errno of the failed write.
std::expected<void, int> write_all(int fd, std::string_view bytes);

// What a replacement met that its caller may want to say: the refusal of file_write_refusal that
// failed it (its text is also the write's failure), and what the new file could not keep of the
// one it replaced or does not reach (texts as file_replace_notes gives them, from the last look).
struct WriteReport {
  std::optional<std::string> refused;
  std::vector<std::string> notes;
};

struct WriteOptions {
  // Create the file with mode 0600 (secrets, tokens); otherwise 0644 less the umask.
  bool owner_only = false;
  // Create missing parent folders; otherwise a missing folder is an error.
  bool create_parents = false;
  // Kept for callers that name it: the permission bits of a replaced file are always kept.
  bool keep_mode = false;
  // When the target is a symbolic link, replace the file it points to and keep the link;
  // otherwise the link itself is replaced by the new file.
  bool follow_link = false;
  // Flush the file and then its folder to the disk (fsync) around the rename. Outputs that can
  // be made again rather than stores (rendered pictures) skip both: readers still see the old
  // or the new content, but after a crash of the system the old one may come back.
  bool durable = true;
  // Eight lower-case hex digits that begin the temporary's uuid in place of random ones, so that
  // a writer knows its own temporaries again (remove_marked_temporaries_of); anything else is
  // not used.
  std::string_view temporary_mark = {};
  // Remove what interrupted writes of this file left beside it before writing (a listing of the
  // folder). A writer of many files into one folder of its own sweeps it once itself
  // (remove_orphaned_temporaries) and writes with this off, so that each write does not list
  // every file written before it.
  bool sweep_leftovers = true;
  // Called once the temporary is written and flushed, right before the rename: a failure leaves
  // the target as it is (the temporary removed) and is the write's failure, its own text. A
  // writer that must not replace a file changed since it read it looks at it again here, so that
  // as little as the rename itself lies between its last look and the replacement.
  std::function<Status()> before_replace = {};
  // Refuse to replace a file this user may not replace, as an editor refuses to save over it
  // (file_write_refusal): looked at before anything is written and again at the last look, after
  // before_replace, so that a file made read-only or immutable while the write ran is left as it
  // is; its text is the write's failure. For files a user names; a store of the program's own is
  // replaced whatever its mode.
  bool refuse_protected = false;
  // Where the write says what it met (WriteReport); none: not said.
  WriteReport* report = nullptr;
};

// Writes through a temporary file ".<name>.halvestrom-<uuid>.tmp" beside the target (the name
// cut short when the whole would pass the folder's longest file name, so that every name the
// folder takes can be written): the replaced file's owner and group where this user may give
// them, its permission bits (a secret stays 0600) and its extended attributes, its access list
// (ACL) among them, as copy tools carry them (not for a secret), write, fsync (unless not
// `durable`), a last look at the target (its owner, group, mode and attributes carried again
// where they changed meanwhile), rename over the target, fsync of the folder (unless not
// `durable`). An access list the file system refuses leaves the group bits as the list gave
// them to the group, never its mask's wider ones; what is not kept is said in the report.
// Readers see the old or the new content, never a mix; the temporary file is removed on every
// failure, and what interrupted writes of the same file left beside it is removed before
// (remove_orphaned_temporaries_of; not with sweep_leftovers off). Errors, all naming the target,
// never the temporary: "the file has no parent directory", "the path has no file name",
// before_replace's own text, with refuse_protected file_write_refusal's text (also where the
// rename meets a file made immutable after the last look), "could not create <path>: <reason>",
// "could not write <path>: <reason>", "could not flush <path>: <reason>", "could not replace
// <path>: <reason>", and with create_parents "cannot create <folder>: <reason>".
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, WriteOptions options = {});
// The same, the content written by `fill` into the temporary file (open for writing at its
// start), so that a large content need not be held whole: a failure of `fill` is given as its
// own text (the temporary file removed), the other steps' as above.
Status write_file_atomic_with(const std::filesystem::path& path, const std::function<Status(int fd)>& fill,
                              WriteOptions options = {});
// The same, giving the errno of the failed step, for callers with texts of their own.
std::expected<void, int> write_file_atomic_errno(const std::filesystem::path& path, std::string_view bytes,
                                                 WriteOptions options = {});

// Creates `name` in the folder `dir_fd` only when nothing (not even a link) is there yet, and
// never shows it to a reader before it is complete: the bytes go to a temporary file beside it
// (".<name>.tmp-<12 hex digits>", the name cut short as for write_file_atomic; O_EXCL,
// O_NOFOLLOW, created with `mode` less the umask), which is fsynced, then hard-linked
// to the name and removed. The caller opens and checks the folder, so the file lands in the
// folder it verified even if a path component is swapped meanwhile. The error is the errno:
// EEXIST when the name is taken (nothing is changed then), EINVAL for a name that is not one
// plain component. What interrupted writes of the name left beside it is removed first.
std::expected<void, int> create_new_file(int dir_fd, std::string_view name, std::string_view bytes, int mode = 0644);
// The same, filled with the content of the file at `source` (copied in chunks).
std::expected<void, int> create_new_copy(int dir_fd, std::string_view name, const std::filesystem::path& source,
                                         int mode = 0644);
// The same for a path: its folder is opened as it stands.
std::expected<void, int> create_new_file(const std::filesystem::path& path, std::string_view bytes, int mode = 0644);

// ---- what a write into a folder would meet ----
// The room left on the file system of `folder` (statvfs): the bytes free to this process, and
// the new files (inodes) it may still make, none where the file system counts no files (the
// superuser's count takes in the room the file system keeps in reserve for it). Nothing where
// the folder cannot be looked at.
struct FolderRoom {
  std::uint64_t bytes = 0;
  std::optional<std::uint64_t> files;
};
std::optional<FolderRoom> folder_room(const std::filesystem::path& folder);

// Why the system would refuse to replace `file` (a link's target, as write_file_atomic with
// follow_link replaces it) by a new file renamed over it from its folder, for this process's
// user, before anything is written: "<path> is immutable (chattr +i)", "<path> is append-only
// (chattr +a), so it cannot be replaced", "<folder> is append-only (chattr +a), so no file in it can be replaced", "<path>
// belongs to another user in a shared folder (sticky) where only its owner may replace it".
// Nothing where it would go on, as far as the system says (a file system without these flags
// says nothing of them). The file's own permission bits do not bind a rename; see faccessat for
// them.
std::optional<std::string> file_replace_refusal(const std::filesystem::path& file);

// Why this process's user may not replace `file` as an editor refuses to save over a file:
// "<path> is read-only" (no write bit, which binds the superuser too, or this user may not write
// it), else file_replace_refusal's texts. Nothing where the write would go on, and where no file
// is there.
std::optional<std::string> file_write_refusal(const std::filesystem::path& file);

// What a replacement of `file` (a link's target) by this process's user would not keep, foreseen
// before anything is written: "<path> has 1 other name (a hard link) ...", "<path> belongs to
// user <uid>; the new file would belong to user <uid> ...", "<path> has group <gid>; ...".
// Empty where it keeps all it can see.
std::vector<std::string> file_replace_notes(const std::filesystem::path& file);

// ---- names from outside ----
// Whether a path or file name can name anything on disk: it holds no NUL character (the
// system would end the name there, so "a.txt\0.pptx" would open "a.txt").
bool path_text_is_nameable(std::string_view path);
// The same as a check: "the path contains a NUL character".
Status check_path_text(std::string_view path);
// The error given for a path with a NUL character (EINVAL) and for a name that is no regular
// file where a file's content is read: a folder gives EISDIR, a FIFO, socket or device ENXIO.
inline constexpr int kNotARegularFile = ENXIO;

// The reason a read of open_regular_file or read_file_bounded failed, for a text: "not a
// regular file" for kNotARegularFile (a FIFO, socket or device), else the system's text.
std::string file_read_error_text(int err);

// Opens a regular file for reading without ever waiting in open(2): a FIFO, socket or device
// is refused (kNotARegularFile) before anything is read from it, a folder with EISDIR, a path
// with a NUL character with EINVAL. The descriptor is blocking again when returned.
std::expected<UniqueFd, int> open_regular_file(const std::filesystem::path& path);
// The same, open for reading and writing where the file allows it (its permissions, its file
// system), for reading otherwise: a lock on it then applies where the file system emulates locks
// with record locks, which an exclusive lock takes only on a descriptor open for writing. Nothing
// is ever written through it.
std::expected<UniqueFd, int> open_regular_file_writable(const std::filesystem::path& path);

// Reads a whole regular file (open_regular_file) through one descriptor, never more than
// max_bytes (also when it grows while being read). The error is the errno, or 0 when the file
// holds more than max_bytes.
std::expected<std::string, int> read_file_bounded(const std::filesystem::path& path, std::uint64_t max_bytes);

// Reads a whole file of at most max_bytes. Errors: "cannot read <path>: <reason>" (reasons of
// open_regular_file: "the path contains a NUL character", "not a regular file") and
// "<path> is larger than <max_bytes> bytes".
Result<std::string> read_file(const std::filesystem::path& path, std::uint64_t max_bytes);
// The same, but a missing file gives nothing instead of an error.
Result<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path, std::uint64_t max_bytes);

// Creates a folder and its parents; "cannot create <path>: <reason>".
Status create_dirs(const std::filesystem::path& path);

// Resolves `candidate` (relative ones against `root`) the way the system would: links are
// followed at every existing level, "." and ".." applied in order; the part below the deepest
// existing ancestor must not contain "..". Gives the resolved path when it lies inside the
// canonical root (the root itself included), else "<candidate> is outside <root>". The root
// must exist. Links that lead out of the root are refused like any other escape.
Result<std::filesystem::path> resolve_within(const std::filesystem::path& root, const std::filesystem::path& candidate);

// Whether `path` equals `root` or lies below it, compared component by component (no disk
// access: both should already be canonical).
bool path_is_within(const std::filesystem::path& root, const std::filesystem::path& path);

// Keeps a store that cannot be read: renames it beside itself to
// "<name>.unreadable-<unix ms>" (never replacing an existing file) and logs
// "[<tag>] kept unreadable <path> aside as <new path>: <reason>". Gives the new path.
Result<std::filesystem::path> keep_aside(const std::filesystem::path& path, std::string_view tag,
                                         std::string_view reason, Clock& clock = real_clock());

// ---- paths as text ----
// A path as text: the lossy UTF-8 of its bytes.
std::string path_text(const std::filesystem::path& path);
// The canonical absolute form of an existing path (links resolved), as text; none when the path
// is empty or cannot be resolved.
std::optional<std::string> canonical_path_text(std::string_view path);
// The components of a path split on "/", without empty and "." components.
std::vector<std::string_view> path_components(std::string_view path);

// How old a temporary of the two writes above must be (since its last byte was written) to be
// taken for the leftover of an interrupted write: a younger one may belong to a write still
// under way in another process.
inline constexpr std::chrono::seconds kTemporaryLeftoverAge = std::chrono::minutes(5);

// Removes what interrupted atomic and create-new writes left in `folder`: regular files (never
// links, folders or anything else) named ".<name>.tmp-<12 hex digits>" or
// ".<name>.halvestrom-<uuid>.tmp" (the name perhaps cut short) last written at least `min_age`
// ago. Subfolders are not visited; failures are skipped. Gives how many were removed.
std::size_t remove_orphaned_temporaries(const std::filesystem::path& folder,
                                        std::chrono::seconds min_age = kTemporaryLeftoverAge);
// The same for the temporaries of one file only (those a write of `file` makes beside it). Every
// write_file_atomic and create_new_file of a file does this first.
std::size_t remove_orphaned_temporaries_of(const std::filesystem::path& file,
                                           std::chrono::seconds min_age = kTemporaryLeftoverAge);

// The same for the temporaries of each file of `folder` named in `names` (plain names), from one
// listing of the folder: a writer of many files that writes them with sweep_leftovers off.
std::size_t remove_orphaned_temporaries_of_names(const std::filesystem::path& folder,
                                                 std::span<const std::string> names,
                                                 std::chrono::seconds min_age = kTemporaryLeftoverAge);

// Removes the temporaries that atomic writes of `file` made with the WriteOptions::temporary_mark
// `mark` (regular files only) last written before `written_before`, whatever their age: a writer
// that knows no write of its own is under way takes back what its killed or failed writes left.
// Gives how many were removed and how many stayed because their removal failed.
struct MarkedTemporaries {
  std::size_t removed = 0;
  std::size_t left = 0;
};
MarkedTemporaries remove_marked_temporaries_of(const std::filesystem::path& file, std::string_view mark,
                                               std::chrono::system_clock::time_point written_before);

}  // namespace base
