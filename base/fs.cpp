#include "base/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/log.h"
#include "base/text.h"

namespace base {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {

// Below this size the close of a file without a name is made where it is asked for.
constexpr off_t kCloseBehindBytes = 64 << 20;

// The thread that makes the closes close_read_file leaves to it, at the lowest priority, in order.
class BehindCloser {
 public:
  BehindCloser() {
    std::thread([this] { run(); }).detach();
  }
  void add(int fd) {
    {
      std::lock_guard lock(mutex_);
      fds_.push_back(fd);
    }
    ready_.notify_one();
  }

 private:
  void run() {
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    for (;;) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !fds_.empty(); });
      const int fd = fds_.front();
      fds_.pop_front();
      lock.unlock();
      ::close(fd);
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<int> fds_;
};

// Made on first use and never destroyed: its thread ends with the process.
BehindCloser* behind_closer() {
  static BehindCloser* const closer = [] () -> BehindCloser* {
    try {
      return new BehindCloser();
    } catch (const std::system_error&) {
      return nullptr;  // no thread to be had: closes are made where they are asked for
    }
  }();
  return closer;
}

}  // namespace

void close_read_file(int fd) {
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0 && st.st_size >= kCloseBehindBytes) {
    if (BehindCloser* closer = behind_closer()) return closer->add(fd);
  }
  ::close(fd);
}

int UniqueFd::close() {
  const int fd = release();
  if (fd < 0) return 0;
  return ::close(fd) == 0 ? 0 : errno;
}

std::expected<void, int> write_all(int fd, std::string_view bytes) {
  bool socket = true;  // until the first send says otherwise
  while (!bytes.empty()) {
    ssize_t n = -1;
    if (socket) {
      n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == ENOTSOCK) {
        socket = false;
        continue;
      }
    } else {
      n = ::write(fd, bytes.data(), bytes.size());
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) return std::unexpected(EIO);  // no progress: never spin
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::uint64_t raise_open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

namespace {

// Copies the whole file at `source` into `out`; gives 0 or the errno.
int copy_into(int out, const fs::path& source) {
  auto opened = open_regular_file(source);
  if (!opened) return opened.error();
  UniqueFd in = std::move(*opened);
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (auto w = write_all(out, std::string_view(buf, static_cast<std::size_t>(n))); !w) return w.error();
  }
}

// n random bytes for a temporary file's name, straight from the kernel. A name needs to be
// unlikely to meet another, not secret: the cryptographic generator (and its set-up, about a
// millisecond per process) is only the fallback when the kernel gives nothing.
std::string name_random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::getrandom(out.data() + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return random_bytes(n);
    done += static_cast<std::size_t>(got);
  }
  return out;
}

// The longest file name the folder takes (255 when the system does not say).
std::size_t name_max_of(long reported) { return reported > 0 ? static_cast<std::size_t>(reported) : 255; }

// The lengths of the two temporaries' endings: ".tmp-" and 12 hex digits; ".halvestrom-", a uuid
// and ".tmp".
constexpr std::size_t kCreateNewSuffixSize = 5 + 12;
constexpr std::size_t kAtomicSuffixSize = 12 + 36 + 4;

// "." + the name + `suffix`, the name cut short (at a character's start, one byte at least) when
// the whole would not fit in `name_max` bytes: a file of the longest name the folder takes still
// gets a temporary beside it.
std::string temporary_name(std::string_view name, std::string_view suffix, std::size_t name_max) {
  std::size_t keep = name.size();
  if (1 + keep + suffix.size() > name_max) {
    keep = name_max > 2 + suffix.size() ? name_max - 1 - suffix.size() : 1;
    while (keep > 1 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string tmp = ".";
  tmp.append(name.substr(0, keep));
  tmp.append(suffix);
  return tmp;
}

std::size_t remove_temporaries_of_in(int dir_fd, std::string_view name, std::chrono::seconds min_age);

// A WriteOptions::temporary_mark that is one: eight lower-case hex digits.
bool is_temporary_mark(std::string_view mark) {
  return mark.size() == 8 && std::ranges::all_of(mark, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The one create-new write: temporary file, fill, fsync, link to the name, remove the temporary.
template <class Fill>
std::expected<void, int> create_new_with(int dir_fd, std::string_view name, int mode, Fill&& fill) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return std::unexpected(EINVAL);
  }
  // What interrupted writes of this name left is removed first, also to free its room.
  remove_temporaries_of_in(dir_fd, name, kTemporaryLeftoverAge);
  const std::string tmp =
      temporary_name(name, ".tmp-" + hex_encode(name_random_bytes(6)), name_max_of(::fpathconf(dir_fd, _PC_NAME_MAX)));
  UniqueFd out(::openat(dir_fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode)));
  if (!out) return std::unexpected(errno);
  int err = fill(out.get());
  if (err == 0 && ::fsync(out.get()) != 0) err = errno;
  if (const int e = out.close(); e != 0 && err == 0) err = e;
  if (err == 0 && ::linkat(dir_fd, tmp.c_str(), dir_fd, std::string(name).c_str(), 0) != 0) err = errno;
  ::unlinkat(dir_fd, tmp.c_str(), 0);
  if (err != 0) return std::unexpected(err);
  ::fsync(dir_fd);  // make the new name durable
  return {};
}

}  // namespace

std::expected<void, int> create_new_file(int dir_fd, std::string_view name, std::string_view bytes, int mode) {
  return create_new_with(dir_fd, name, mode, [&](int fd) {
    auto w = write_all(fd, bytes);
    return w ? 0 : w.error();
  });
}

std::expected<void, int> create_new_copy(int dir_fd, std::string_view name, const fs::path& source, int mode) {
  return create_new_with(dir_fd, name, mode, [&](int fd) { return copy_into(fd, source); });
}

std::expected<void, int> create_new_file(const fs::path& path, std::string_view bytes, int mode) {
  if (!path_text_is_nameable(path.native())) return std::unexpected(EINVAL);
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return std::unexpected(errno);
  return create_new_file(dir_fd.get(), path.filename().native(), bytes, mode);
}

Status create_dirs(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return fail("cannot create " + path.string() + ": " + ec.message());
  return {};
}

namespace {

// The step of an atomic write that failed, with its errno and the temporary file's path.
struct AtomicFailure {
  enum class Step { Unnameable, NoParent, NoName, Folder, Create, Write, Flush, Refused, Replace } step;
  int err = 0;
  fs::path tmp;
  std::string refused = {};  // Refused: before_replace's text
};

// Writes the content into the temporary file open at its start; the error is the errno.
using AtomicFill = std::function<std::expected<void, int>(int fd)>;

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The names of the extended attributes of what `path` names (a link followed), none where it
// has none or they cannot be listed.
std::vector<std::string> xattr_names(const fs::path& path) {
  std::vector<std::string> names;
  std::string list;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return names;
    list.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::listxattr(path.c_str(), list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return names;
    list.clear();
  }
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    const std::size_t stop = end == std::string::npos ? list.size() : end;
    if (stop > at) names.emplace_back(list.substr(at, stop - at));
    at = stop + 1;
  }
  return names;
}

// The value of one extended attribute of what `path` names; the errno where it cannot be read.
std::expected<std::string, int> xattr_value(const fs::path& path, const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::unexpected(errno);
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::unexpected(errno);
  }
  return std::unexpected(ERANGE);
}

// The rights an access list (its stored form: a version, then entries of a 16-bit tag, 16-bit
// rights and a 32-bit id, little-endian) gives the file's own group, none where it names none.
std::optional<unsigned> acl_group_rights(std::string_view acl) {
  constexpr std::uint16_t kGroupObj = 0x04;
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(acl[at]) | static_cast<unsigned char>(acl[at + 1]) << 8);
  };
  for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
    if (u16(at) == kGroupObj) return u16(at + 2) & 07u;
  }
  return std::nullopt;
}

std::string rights_text(unsigned rights) {
  return std::string(rights & 4 ? "r" : "-") + (rights & 2 ? "w" : "-") + (rights & 1 ? "x" : "-");
}

std::string other_names_note(const fs::path& path, nlink_t links) {
  const nlink_t others = links - 1;
  return path_text(path) + " has " + std::to_string(others) +
         (others == 1 ? " other name (a hard link)" : " other names (hard links)") +
         "; a write puts its new file at this name only, and " + (others == 1 ? "that name keeps" : "those names keep") +
         " the old content";
}

std::string owner_note(const fs::path& path, uid_t owner, uid_t now) {
  return "the new file of " + path_text(path) + " belongs to user " + std::to_string(now) + ", not to its owner " +
         std::to_string(owner) + " (only the superuser may give a file to another user)";
}

std::string group_note(const fs::path& path, gid_t group, gid_t now) {
  return "the new file of " + path_text(path) + " has group " + std::to_string(now) + ", not its group " +
         std::to_string(group) + " (this user is not in that group)";
}

// Carries onto the temporary `fd` what the replaced file `path` (as `st` saw it) has beyond its
// bytes: owner and group where this user may give them, then the permission bits (a change of
// owner clears set-id bits), then the extended attributes, the access list last but one (it
// sets the group bits as it stands). A secret (owner_only) takes only its owner and group.
// What cannot be carried is added to `notes`.
void carry_metadata(int fd, const fs::path& path, const struct stat& st, bool owner_only,
                    std::vector<std::string>* notes) {
  const auto note = [&](std::string text) {
    if (notes) notes->push_back(std::move(text));
  };
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  if (struct stat now {}; ::fstat(fd, &now) == 0) {
    if (now.st_uid != st.st_uid) note(owner_note(path, st.st_uid, now.st_uid));
    if (now.st_gid != st.st_gid) note(group_note(path, st.st_gid, now.st_gid));
  }
  if (owner_only) return;
  const std::vector<std::string> names = xattr_names(path);
  const bool has_acl = std::ranges::find(names, kAccessAcl) != names.end();
  // A folder's default access list gave the new file one the replaced file lacks.
  if (!has_acl) (void)::fremovexattr(fd, kAccessAcl);
  (void)::fchmod(fd, st.st_mode & 07777);
  for (const std::string& name : names) {
    auto value = xattr_value(path, name);
    int err = value ? 0 : value.error();
    if (value && ::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) err = errno;
    if (err == 0) continue;
    if (name != kAccessAcl) {
      note("the new file of " + path_text(path) + " lacks its extended attribute " + name + ": " + errno_text(err));
      continue;
    }
    // Without the list, the group bits (the list's mask) would give the whole group what the
    // list gave its named users and groups: the group keeps what the list gave it.
    const std::optional<unsigned> group = value ? acl_group_rights(*value) : std::nullopt;
    const mode_t mode = (st.st_mode & 07777 & ~mode_t{070}) | (group ? *group << 3 : 0);
    (void)::fchmod(fd, mode);
    note("the new file of " + path_text(path) + " has no access list (ACL): " + errno_text(err) +
         "; its named users and groups lost their rights, and its group keeps " + rights_text(group.value_or(0)));
  }
}

// Whether the replaced file changed beyond its bytes between two looks (a chmod, chown, setfacl
// or attribute change moves its change time).
bool metadata_changed(const struct stat& a, const struct stat& b) {
  return a.st_mode != b.st_mode || a.st_uid != b.st_uid || a.st_gid != b.st_gid || a.st_ino != b.st_ino ||
         a.st_ctim.tv_sec != b.st_ctim.tv_sec || a.st_ctim.tv_nsec != b.st_ctim.tv_nsec;
}

std::expected<void, AtomicFailure> write_atomic_steps(const fs::path& requested, const AtomicFill& fill,
                                                      WriteOptions options) {
  using Step = AtomicFailure::Step;
  fs::path path = requested;
  if (options.follow_link) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(requested, ec))) {
      // The link's final target (dangling links included), so the link itself stays.
      fs::path resolved = fs::weakly_canonical(requested, ec);
      if (!ec && !resolved.empty()) path = std::move(resolved);
    }
  }
  if (!path_text_is_nameable(path.native())) return std::unexpected(AtomicFailure{Step::Unnameable, EINVAL, {}});
  if (path.empty() || (path.has_root_path() && path.relative_path().empty()))
    return std::unexpected(AtomicFailure{Step::NoParent, 0, {}});
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::unexpected(AtomicFailure{Step::NoName, 0, {}});
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  if (options.create_parents) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(AtomicFailure{Step::Folder, ec.value(), dir});
  }
  // New files are 0644 less the umask (0600 for secrets); a replaced file's permission bits are
  // kept, except that a secret is never widened.
  const mode_t mode = options.owner_only ? 0600 : 0644;
  // What interrupted writes of this file left is removed first, also to free its room.
  if (options.sweep_leftovers) remove_orphaned_temporaries_of(path, kTemporaryLeftoverAge);
  std::string unique = uuid_v4_of(name_random_bytes(16));
  if (is_temporary_mark(options.temporary_mark)) unique.replace(0, options.temporary_mark.size(), options.temporary_mark);
  const fs::path tmp = dir / temporary_name(name.native(), ".halvestrom-" + unique + ".tmp",
                                            name_max_of(::pathconf(dir.c_str(), _PC_NAME_MAX)));
  // A file this user may not replace is refused before anything is written.
  const auto protection = [&]() -> std::optional<std::string> {
    if (!options.refuse_protected) return std::nullopt;
    auto why = file_write_refusal(path);
    if (why && options.report) options.report->refused = why;
    return why;
  };
  if (auto why = protection()) return std::unexpected(AtomicFailure{Step::Refused, EPERM, {}, std::move(*why)});
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
  if (fd.get() < 0) return std::unexpected(AtomicFailure{Step::Create, errno, tmp});
  const auto failed = [&](Step step, int err) {
    fd.reset();
    ::unlink(tmp.c_str());
    return std::unexpected(AtomicFailure{step, err, tmp});
  };
  const auto refusal = [&](std::string why) {
    fd.reset();
    ::unlink(tmp.c_str());
    return std::unexpected(AtomicFailure{Step::Refused, ECANCELED, tmp, std::move(why)});
  };
  if (options.owner_only && ::fchmod(fd.get(), 0600) != 0) return failed(Step::Write, errno);
  // What the replaced file has beyond its bytes (carry_metadata), before the flush, so that it
  // reaches the disk with the bytes; an owner only the superuser may give, a group of the user's
  // own.
  struct stat first {};
  const bool replaces = ::stat(path.c_str(), &first) == 0;
  std::vector<std::string> notes;
  if (replaces) carry_metadata(fd.get(), path, first, options.owner_only, &notes);
  if (auto w = fill(fd.get()); !w) return failed(Step::Write, w.error());
  if (options.durable && ::fsync(fd.get()) != 0) return failed(Step::Flush, errno);
  // The last look at the target, with nothing but the rename after it: the caller's, then its
  // rights (a file made read-only or immutable meanwhile stays as it is), then what it has beyond
  // its bytes, carried again where a chmod, chown or setfacl changed it meanwhile.
  if (options.before_replace) {
    if (auto look = options.before_replace(); !look) return refusal(std::move(look.error()));
  }
  if (auto why = protection()) return refusal(std::move(*why));
  if (struct stat last {}; ::stat(path.c_str(), &last) == 0) {
    if (!replaces || metadata_changed(first, last)) {
      notes.clear();
      carry_metadata(fd.get(), path, last, options.owner_only, &notes);
      if (options.durable && ::fsync(fd.get()) != 0) return failed(Step::Flush, errno);
    }
    if (S_ISREG(last.st_mode) && last.st_nlink > 1) notes.push_back(other_names_note(path, last.st_nlink));
  }
  const auto replaced = [&]() -> std::expected<void, AtomicFailure> {
    if (::rename(tmp.c_str(), path.c_str()) == 0) {
      if (options.report) options.report->notes = std::move(notes);
      return {};
    }
    const int err = errno;
    // Made immutable, say, between the last look and the rename: said as its refusal.
    if (err == EPERM || err == EACCES) {
      if (auto why = protection()) return refusal(std::move(*why));
    }
    return failed(Step::Replace, err);
  };
  if (!options.durable) {
    // Without the fsync, a failed close is the last word on the bytes reaching the file.
    if (const int closed = fd.close(); closed != 0) return failed(Step::Flush, closed);
    return replaced();
  }
  if (auto done = replaced(); !done) return done;
  // The data reached the disk before the rename (the fsync above): a late close error changes nothing.
  (void)fd.close();
  // Make the rename itself durable.
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return {};
}

AtomicFill fill_with(std::string_view bytes) {
  return [bytes](int fd) { return write_all(fd, bytes); };
}

Status atomic_status(const fs::path& path, const std::expected<void, AtomicFailure>& written) {
  using Step = AtomicFailure::Step;
  if (written) return {};
  const AtomicFailure& f = written.error();
  switch (f.step) {
    case Step::Unnameable: return fail("the path contains a NUL character");
    case Step::NoParent: return fail("the file has no parent directory");
    case Step::NoName: return fail("the path has no file name");
    case Step::Folder: return fail("cannot create " + path_text(f.tmp) + ": " + errno_text(f.err));
    // The temporary file is ours, not the caller's: the texts name the file that was asked for.
    case Step::Create: return fail("could not create " + path_text(path) + ": " + errno_text(f.err));
    case Step::Write: return fail("could not write " + path_text(path) + ": " + errno_text(f.err));
    case Step::Flush: return fail("could not flush " + path_text(path) + ": " + errno_text(f.err));
    case Step::Refused: return fail(f.refused);
    case Step::Replace: return fail("could not replace " + path_text(path) + ": " + errno_text(f.err));
  }
  return fail("could not replace " + path_text(path));
}

}  // namespace

Status write_file_atomic(const fs::path& path, std::string_view bytes, WriteOptions options) {
  return atomic_status(path, write_atomic_steps(path, fill_with(bytes), options));
}

Status write_file_atomic_with(const fs::path& path, const std::function<Status(int fd)>& fill, WriteOptions options) {
  // A failure of the fill is its own text; -1 marks it among the errnos of the steps.
  std::optional<std::string> filled_error;
  auto written = write_atomic_steps(path, [&](int fd) -> std::expected<void, int> {
    if (auto done = fill(fd); !done) {
      filled_error = done.error();
      return std::unexpected(-1);
    }
    return {};
  }, options);
  if (filled_error) return fail(std::move(*filled_error));
  return atomic_status(path, written);
}

std::expected<void, int> write_file_atomic_errno(const fs::path& requested, std::string_view bytes,
                                                 WriteOptions options) {
  auto written = write_atomic_steps(requested, fill_with(bytes), options);
  if (written) return {};
  const AtomicFailure& f = written.error();
  if (f.step == AtomicFailure::Step::NoParent || f.step == AtomicFailure::Step::NoName) return std::unexpected(EISDIR);
  return std::unexpected(f.err);
}

std::optional<FolderRoom> folder_room(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  // The superuser may write into the blocks and files the file system keeps in reserve.
  const bool superuser = ::geteuid() == 0;
  FolderRoom room{static_cast<std::uint64_t>(superuser ? st.f_bfree : st.f_bavail) * st.f_frsize, std::nullopt};
  // A file system that counts no files (f_files 0) has no bound on them to say.
  if (st.f_files > 0) room.files = static_cast<std::uint64_t>(superuser ? st.f_ffree : st.f_favail);
  return room;
}

namespace {

// The immutable and append-only flags of what is at `path` itself, where the file system says
// (statx, else the flags of an opened file); none where it says nothing.
struct InodeFlags {
  bool immutable = false;
  bool append_only = false;
};
std::optional<InodeFlags> inode_flags(const fs::path& path) {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE, &stx) == 0 &&
      (stx.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) == (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) {
    return InodeFlags{(stx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0, (stx.stx_attributes & STATX_ATTR_APPEND) != 0};
  }
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  int flags = 0;
  if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return std::nullopt;
  return InodeFlags{(flags & FS_IMMUTABLE_FL) != 0, (flags & FS_APPEND_FL) != 0};
}

// The file a write of `file` replaces: the one a symlink there names, else `file` itself.
fs::path replaced_file(const fs::path& file) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    fs::path resolved = fs::weakly_canonical(file, ec);
    if (!ec && !resolved.empty()) return resolved;
  }
  return file;
}

}  // namespace

std::optional<std::string> file_replace_refusal(const fs::path& file) {
  const fs::path path = replaced_file(file);
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  // (A file not there replaces nothing: its write's own first step says why it cannot be made.)
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (const auto flags = inode_flags(path)) {
    if (flags->immutable) return path_text(path) + " is immutable (chattr +i)";
    if (flags->append_only) return path_text(path) + " is append-only (chattr +a), so it cannot be replaced";
  }
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return std::nullopt;
  // (An immutable folder takes no new file: the write's first step is refused, and leaves nothing.)
  if (const auto flags = inode_flags(folder); flags && flags->append_only) {
    return path_text(folder) + " is append-only (chattr +a), so no file in it can be replaced";
  }
  // In a folder with the sticky bit only the owner of a file or of the folder may replace the
  // file (or one the system exempts: the superuser).
  const uid_t user = ::geteuid();
  if ((dir.st_mode & S_ISVTX) != 0 && user != 0 && st.st_uid != user && dir.st_uid != user) {
    return path_text(path) + " belongs to another user in a shared folder (sticky) where only its owner may replace it";
  }
  return std::nullopt;
}

std::optional<std::string> file_write_refusal(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;  // (the write's own steps say why)
  const std::string path = path_text(file);
  // A file with no write bit is read-only to everyone, the superuser too, as editors take it.
  if ((st.st_mode & 0222) == 0) return path + " is read-only";
  // (EPERM: an immutable file, which the look below names. A read-only file system is the
  // write's own refusal, which says what to do instead.)
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) return path + " is read-only";
  return file_replace_refusal(file);
}

std::vector<std::string> file_replace_notes(const fs::path& file) {
  std::vector<std::string> notes;
  const fs::path path = replaced_file(file);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return notes;
  const uid_t user = ::geteuid();
  if (user != 0 && st.st_uid != user) notes.push_back(owner_note(path, st.st_uid, user));
  if (user != 0 && st.st_gid != ::getegid()) {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
    if (std::find(groups.begin(), groups.begin() + std::max(got, 0), st.st_gid) == groups.begin() + std::max(got, 0))
      notes.push_back(group_note(path, st.st_gid, ::getegid()));
  }
  if (st.st_nlink > 1) notes.push_back(other_names_note(path, st.st_nlink));
  return notes;
}

bool path_text_is_nameable(std::string_view path) { return path.find('\0') == std::string_view::npos; }

Status check_path_text(std::string_view path) {
  if (!path_text_is_nameable(path)) return fail("the path contains a NUL character");
  return {};
}

std::string file_read_error_text(int err) {
  return err == kNotARegularFile ? std::string("not a regular file") : errno_text(err);
}

namespace {

std::expected<UniqueFd, int> regular_file_opened(const fs::path& path, bool writable) {
  if (!path_text_is_nameable(path.native())) return std::unexpected(EINVAL);
  // Non-blocking, so that a FIFO without a writer does not hold the thread in open(2).
  UniqueFd fd;
  if (writable) fd = UniqueFd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::unexpected(kNotARegularFile);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(errno);
  return fd;
}

}  // namespace

std::expected<UniqueFd, int> open_regular_file(const fs::path& path) { return regular_file_opened(path, false); }

std::expected<UniqueFd, int> open_regular_file_writable(const fs::path& path) { return regular_file_opened(path, true); }

std::expected<std::string, int> read_file_bounded(const fs::path& path, std::uint64_t max_bytes) {
  auto opened = open_regular_file(path);
  if (!opened) return std::unexpected(opened.error());
  UniqueFd fd = std::move(*opened);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return std::unexpected(0);

  // The size may change while reading: read at most one chunk past the cap.
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) return std::unexpected(0);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<std::optional<std::string>> read_file_if_exists(const fs::path& path, std::uint64_t max_bytes) {
  auto bytes = read_file_bounded(path, max_bytes);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (bytes.error() == ENOENT) return std::optional<std::string>();
  if (bytes.error() == 0) return fail(path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
  std::string reason = file_read_error_text(bytes.error());
  if (bytes.error() == EINVAL && !path_text_is_nameable(path.native())) reason = "the path contains a NUL character";
  return fail("cannot read " + path.string() + ": " + reason);
}

Result<std::string> read_file(const fs::path& path, std::uint64_t max_bytes) {
  auto content = BASE_TRY(read_file_if_exists(path, max_bytes));
  if (!content) return fail("cannot read " + path.string() + ": " + errno_text(ENOENT));
  return std::move(*content);
}

bool path_is_within(const fs::path& root, const fs::path& path) {
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

Result<fs::path> resolve_within(const fs::path& root, const fs::path& candidate) {
  std::error_code ec;
  const fs::path canon_root = fs::canonical(root, ec);
  if (ec) return fail("cannot resolve " + root.string() + ": " + ec.message());
  const auto outside = [&] { return fail(candidate.string() + " is outside " + root.string()); };
  BASE_TRY_VOID(check_path_text(candidate.native()));

  const fs::path full = candidate.is_absolute() ? candidate : canon_root / candidate;
  fs::path cur = "/";
  fs::path tail;
  bool missing = false;
  for (const auto& part : full.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (missing) {
      // Below a missing folder the system cannot resolve "..": refuse it.
      if (name == "..") return outside();
      tail /= part;
      continue;
    }
    if (name == "..") {
      cur = cur.parent_path();
      continue;
    }
    const fs::path next = cur / part;
    const auto st = fs::symlink_status(next, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      return fail("cannot resolve " + candidate.string() + ": " + ec.message());
    }
    if (!fs::exists(st)) {
      missing = true;
      tail = part;
      continue;
    }
    cur = fs::canonical(next, ec);  // follows links, also to a dangling one's failure
    if (ec) return fail("cannot resolve " + candidate.string() + ": " + ec.message());
  }
  fs::path resolved = tail.empty() ? cur : cur / tail;
  if (!path_is_within(canon_root, resolved)) return outside();
  return resolved;
}

Result<fs::path> keep_aside(const fs::path& path, std::string_view tag, std::string_view reason, Clock& clock) {
  const std::string base_name = path.filename().string() + ".unreadable-" + std::to_string(clock.unix_ms());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path target = path.parent_path() / (attempt == 0 ? base_name : base_name + "-" + std::to_string(attempt));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      logf(tag, "kept unreadable {} aside as {}: {}", path.string(), target.string(), reason);
      return target;
    }
    if (errno != EEXIST) return fail("cannot keep " + path.string() + " aside: " + errno_text(errno));
  }
  return fail("cannot keep " + path.string() + " aside: " + errno_text(EEXIST));
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::optional<std::string> canonical_path_text(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  auto canonical = std::filesystem::canonical(std::filesystem::path(std::string(path)), ec);
  if (ec) return std::nullopt;
  return path_text(canonical);
}

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const auto part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
    start = end + 1;
  }
  return out;
}

namespace {

bool is_lower_hex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The end of a create-new write's temporary: ".tmp-" and 12 hex digits.
bool is_create_new_suffix(std::string_view tail) {
  return tail.size() == kCreateNewSuffixSize && tail.starts_with(".tmp-") && is_lower_hex(tail.substr(5));
}

// The end of an atomic replacement's temporary: ".halvestrom-", a uuid in lower case, ".tmp".
bool is_atomic_suffix(std::string_view tail) {
  constexpr std::string_view kTag = ".halvestrom-";
  if (tail.size() != kAtomicSuffixSize || !tail.starts_with(kTag) || !tail.ends_with(".tmp")) return false;
  const std::string_view uuid = tail.substr(kTag.size(), 36);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? uuid[i] != '-' : !is_lower_hex(uuid.substr(i, 1))) return false;
  }
  return true;
}

// ".<name>.tmp-<12 hex digits>" (create-new writes) or ".<name>.halvestrom-<uuid>.tmp" (atomic
// replacements), of any name of at least one byte.
bool is_temporary_name(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  for (const std::size_t suffix : {kCreateNewSuffixSize, kAtomicSuffixSize}) {
    if (name.size() < 2 + suffix) continue;
    const std::string_view tail = name.substr(name.size() - suffix);
    if (suffix == kCreateNewSuffixSize ? is_create_new_suffix(tail) : is_atomic_suffix(tail)) return true;
  }
  return false;
}

// Whether `candidate` is a temporary that a write of the file `name` makes, in a folder whose
// names are at most `name_max` bytes (the name cut short as the write cuts it).
bool is_temporary_of(std::string_view candidate, std::string_view name, std::size_t name_max) {
  for (const std::size_t suffix : {kCreateNewSuffixSize, kAtomicSuffixSize}) {
    const std::string stem = temporary_name(name, std::string(suffix, 'x'), name_max);
    const std::string_view prefix = std::string_view(stem).substr(0, stem.size() - suffix);
    if (candidate.size() != stem.size() || !candidate.starts_with(prefix)) continue;
    const std::string_view tail = candidate.substr(prefix.size());
    if (suffix == kCreateNewSuffixSize ? is_create_new_suffix(tail) : is_atomic_suffix(tail)) return true;
  }
  return false;
}

// Removes the entry `name` of the folder `dir_fd` when it is a regular file itself (a link, even
// to a regular file, a folder or anything else stays) last written at least `min_age` ago
// (younger ones may belong to a write in progress in another process).
bool remove_if_old_regular_file(int dir_fd, const char* name, std::chrono::seconds min_age) {
  struct stat st {};
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto written = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  if (std::chrono::system_clock::now() - written < min_age) return false;
  // Between the look and the removal the name may come to be a link: unlinking it removes the
  // link, never what it points to; a folder is never unlinked without AT_REMOVEDIR.
  return ::unlinkat(dir_fd, name, 0) == 0;
}

// The names of the entries of the folder `dir_fd` that may be regular files and that `wanted`
// picks (given the folder's longest name); none when the folder cannot be listed.
template <class Wanted>
std::vector<std::string> files_picked_in(int dir_fd, Wanted&& wanted) {
  std::vector<std::string> picked;
  const int listing_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return picked;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return picked;
  }
  const std::size_t name_max = name_max_of(::fpathconf(dir_fd, _PC_NAME_MAX));
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (wanted(name, name_max)) picked.emplace_back(name);
  }
  ::closedir(listing);
  return picked;
}

// Removes the entries of the folder `dir_fd` that `wanted` picks and remove_if_old_regular_file
// allows.
template <class Wanted>
std::size_t remove_temporaries_in(int dir_fd, std::chrono::seconds min_age, Wanted&& wanted) {
  const std::vector<std::string> picked = files_picked_in(dir_fd, std::forward<Wanted>(wanted));
  std::size_t removed = 0;
  for (const std::string& name : picked) {
    if (remove_if_old_regular_file(dir_fd, name.c_str(), min_age)) ++removed;
  }
  return removed;
}

UniqueFd open_folder(const fs::path& folder) {
  return UniqueFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::size_t remove_temporaries_of_in(int dir_fd, std::string_view name, std::chrono::seconds min_age) {
  if (name.empty() || name == "." || name == "..") return 0;
  return remove_temporaries_in(dir_fd, min_age, [&](std::string_view candidate, std::size_t name_max) {
    return is_temporary_of(candidate, name, name_max);
  });
}

}  // namespace

std::size_t remove_orphaned_temporaries_of_names(const fs::path& folder, std::span<const std::string> names,
                                                 std::chrono::seconds min_age) {
  if (names.empty()) return 0;
  const UniqueFd dir_fd = open_folder(folder);
  if (!dir_fd) return 0;
  return remove_temporaries_in(dir_fd.get(), min_age, [&](std::string_view candidate, std::size_t name_max) {
    // Most entries are no temporary at all: only those are matched against every name.
    if (!is_temporary_name(candidate)) return false;
    return std::ranges::any_of(names, [&](const std::string& name) {
      return !name.empty() && name != "." && name != ".." && is_temporary_of(candidate, name, name_max);
    });
  });
}

MarkedTemporaries remove_marked_temporaries_of(const fs::path& file, std::string_view mark,
                                               std::chrono::system_clock::time_point written_before) {
  MarkedTemporaries out;
  const fs::path filename = file.filename();
  const std::string_view name = filename.native();
  if (!is_temporary_mark(mark) || name.empty() || name == "." || name == "..") return out;
  const UniqueFd dir_fd = open_folder(file.parent_path());
  if (!dir_fd) return out;
  const std::size_t name_max = name_max_of(::fpathconf(dir_fd.get(), _PC_NAME_MAX));
  const std::string stem = temporary_name(name, std::string(kAtomicSuffixSize, 'x'), name_max);
  const std::string marked = stem.substr(0, stem.size() - kAtomicSuffixSize) + ".halvestrom-" + std::string(mark);
  const std::vector<std::string> picked = files_picked_in(dir_fd.get(), [&](std::string_view candidate, std::size_t) {
    return candidate.starts_with(marked) && is_temporary_of(candidate, name, name_max);
  });
  for (const std::string& candidate : picked) {
    struct stat st {};
    if (::fstatat(dir_fd.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto written = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (written >= written_before) continue;
    if (::unlinkat(dir_fd.get(), candidate.c_str(), 0) == 0) {
      ++out.removed;
    } else if (errno != ENOENT) {
      ++out.left;
    }
  }
  return out;
}

std::size_t remove_orphaned_temporaries(const fs::path& folder, std::chrono::seconds min_age) {
  const UniqueFd dir_fd = open_folder(folder);
  if (!dir_fd) return 0;
  return remove_temporaries_in(dir_fd.get(), min_age,
                               [](std::string_view name, std::size_t) { return is_temporary_name(name); });
}

std::size_t remove_orphaned_temporaries_of(const fs::path& file, std::chrono::seconds min_age) {
  const UniqueFd dir_fd = open_folder(file.parent_path());
  if (!dir_fd) return 0;
  return remove_temporaries_of_in(dir_fd.get(), file.filename().native(), min_age);
}

}  // namespace base
