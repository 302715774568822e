#include "base/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "base/log.h"
#include "base/test/fake_clock.h"
#include "base/test/log_capture.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(Fs, WriteFileAtomicReplacesAndLeavesNoTemporaryFile) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "store.json";
  ASSERT_TRUE(base::write_file_atomic(file, "old"));
  ASSERT_TRUE(base::write_file_atomic(file, "new content"));
  EXPECT_EQ(base::read_file(file, 100).value(), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  const auto secret = dir.path() / "token";
  ASSERT_TRUE(base::write_file_atomic(secret, "s3cret", {.owner_only = true}));
  EXPECT_EQ(mode_of(secret), 0600u);
  // Replacing an open-to-all file with a private one tightens it too.
  ASSERT_TRUE(base::write_file_atomic(file, "x", {.owner_only = true}));
  EXPECT_EQ(mode_of(file), 0600u);

  // Without the flushes the replace is the same, the file's mode kept.
  ASSERT_TRUE(base::write_file_atomic(file, "picture", {.durable = false}));
  EXPECT_EQ(base::read_file(file, 100).value(), "picture");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  EXPECT_FALSE(base::write_file_atomic(dir.path() / "missing" / "a.png", "x", {.durable = false}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// The last look before the rename sees the temporary complete and flushed; a refusal there
// leaves the target as another writer left it, and no temporary.
TEST(Fs, WriteFileAtomicLooksAtTheTargetLastAndARefusalReplacesNothing) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, "old"));
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable);
    int looks = 0;
    const auto refused = base::write_file_atomic(file, "mine", {.durable = durable, .before_replace = [&]() -> base::Status {
      ++looks;
      // Another program's save by rename lands while the write is under way.
      EXPECT_TRUE(base::write_file_atomic(file, "theirs", {.sweep_leftovers = false}));
      return base::fail("changed on disk");
    }});
    EXPECT_EQ(looks, 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "changed on disk");
    EXPECT_EQ(base::read_file(file, 100).value(), "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    const auto passed = base::write_file_atomic(file, "mine", {.durable = durable, .before_replace = [&]() -> base::Status {
      // The whole content is in the temporary by now.
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path() != file) {
          EXPECT_EQ(base::read_file(entry.path(), 100).value(), "mine");
        }
      }
      return {};
    }});
    EXPECT_TRUE(passed);
    EXPECT_EQ(base::read_file(file, 100).value(), "mine");
  }
  const auto errno_form = base::write_file_atomic_errno(file, "x", {.before_replace = [] { return base::Status(base::fail("no")); }});
  ASSERT_FALSE(errno_form);
  EXPECT_EQ(errno_form.error(), ECANCELED);
}

TEST(Fs, WriteFileAtomicCreatesFoldersOnlyWhenAsked) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "a" / "b" / "c.json";
  const auto refused = base::write_file_atomic(file, "{}");
  ASSERT_FALSE(refused);
  // The text names the file asked for, never the temporary beside it.
  EXPECT_EQ(refused.error(), "could not create " + file.string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
  ASSERT_TRUE(base::write_file_atomic(file, "{}", {.create_parents = true}));
  EXPECT_EQ(base::read_file(file, 10).value(), "{}");
}

TEST(Fs, FilesOfTheLongestNamesAreWrittenAndTheirTemporariesSwept) {
  pelnor::testing::TempDir dir;
  const std::string e_acute = "\xC3\xA9";
  std::string accented;
  while (accented.size() < 248) accented += e_acute;  // a cut there would split a character
  const std::string names[] = {std::string(250, 'a'), std::string(255, 'b'), accented + "c.pptx"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const fs::path file = dir.path() / name;
    ASSERT_TRUE(base::write_file_atomic(file, "replaced once"));
    EXPECT_TRUE(base::write_file_atomic(file, "replaced twice"));
    EXPECT_EQ(base::read_file(file, 100).value(), "replaced twice");
    const fs::path created = dir.path() / (name.substr(0, name.size() - 1) + "X");
    EXPECT_TRUE(base::create_new_file(created, "new"));
    EXPECT_EQ(base::read_file(created, 100).value(), "new");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 6);
  // One byte more than the folder takes: the failure names the file asked for.
  const fs::path too_long = dir.path() / std::string(256, 'd');
  EXPECT_EQ(base::write_file_atomic(too_long, "x").error(),
            "could not replace " + too_long.string() + ": File name too long");
  EXPECT_EQ(base::create_new_file(too_long, "x").error(), ENAMETOOLONG);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 6);

  // The temporaries of such names, cut short, are still known as leftovers.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  for (const std::string& left : {"." + std::string(202, 'a') + ".halvestrom-0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp",
                                  "." + std::string(237, 'a') + ".tmp-0123456789ab"}) {
    std::ofstream(dir.path() / left) << "x";
    fs::last_write_time(dir.path() / left, old);
  }
  EXPECT_EQ(base::remove_orphaned_temporaries(dir.path()), 2u);
}

TEST(Fs, WriteFileAtomicCanKeepTheModeAndWriteThroughALink) {
  pelnor::testing::TempDir dir;
  const auto real = dir.path() / "real.png";
  const auto link = dir.path() / "link.png";
  ASSERT_TRUE(base::write_file_atomic(real, "old"));
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink(real, link);

  ASSERT_TRUE(base::write_file_atomic(link, "through", {.keep_mode = true, .follow_link = true}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(base::read_file(real, 100).value(), "through");
  EXPECT_EQ(mode_of(real), 0640u);
  // By default the link itself is replaced and the file it named stays as it was.
  ASSERT_TRUE(base::write_file_atomic(link, "own"));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(base::read_file(real, 100).value(), "through");
  EXPECT_EQ(base::write_file_atomic_errno(dir.path() / "missing" / "x", "y").error(), ENOENT);
}

// The room of a folder's disk counts its new files as well as its bytes: a disk with no file left
// to make says 0, whatever room its bytes have. Shown on a small file system of its own, mounted
// by a child of the test in a mount namespace of its own (the superuser's only).
TEST(Fs, FolderRoomCountsTheFilesLeftToMake) {
  pelnor::testing::TempDir dir;
  const auto room = base::folder_room(dir.path());
  ASSERT_TRUE(room);
  EXPECT_GT(room->bytes, 0u);
  if (::geteuid() != 0) GTEST_SKIP() << "a file system of the test's own needs the superuser";
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    char said = 's';  // skipped: no mount namespace here
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "nr_inodes=2,size=1m") == 0) {
      const auto before = base::folder_room(dir.path());
      const int fd = ::open((dir.path() / "a").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      const auto full = base::folder_room(dir.path());
      said = before && before->files == 1u && fd >= 0 && full && full->files == 0u && full->bytes > 0 ? 'y' : 'n';
    }
    (void)!::write(out[1], &said, 1);
    ::_exit(0);
  }
  ::close(out[1]);
  char said = 0;
  EXPECT_EQ(::read(out[0], &said, 1), 1);
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  if (said == 's') GTEST_SKIP() << "no mount namespace of its own here";
  EXPECT_EQ(said, 'y');
}

// An access list in its stored form (system.posix_acl_access): version 2, then (tag, rights, id)
// entries. This one gives user 65534 read and write beside a group that may only read.
std::string acl_of(std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
  std::string out("\x02\0\0\0", 4);
  const auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  for (const auto& [tag, rights, id] : entries) {
    put(tag, 2);
    put(rights, 2);
    put(id, 4);
  }
  return out;
}
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
const std::string kNamedUserAcl = acl_of({{0x01, 6, kNoId}, {0x02, 6, 65534}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});

std::optional<std::string> xattr_of(const fs::path& p, const char* name) {
  char buffer[4096];
  const ssize_t got = ::getxattr(p.c_str(), name, buffer, sizeof buffer);
  if (got < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(got));
}

// A replaced file keeps its access list and its extended attributes, as copy tools carry them: the
// named user keeps its write and the group bits stay the list's mask, not a group that may write;
// a folder's default list does not reach a new file that replaces one without a list.
TEST(Fs, AReplacedFileKeepsItsAccessListAndAttributes) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, "old"));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  if (::setxattr(file.c_str(), "system.posix_acl_access", kNamedUserAcl.data(), kNamedUserAcl.size(), 0) != 0)
    GTEST_SKIP() << "no access lists on this file system: " << base::errno_text(errno);
  const bool user_attrs = ::setxattr(file.c_str(), "user.origin", "kept", 4, 0) == 0;
  base::WriteReport report;
  ASSERT_TRUE(base::write_file_atomic(file, "new", {.report = &report}));
  EXPECT_EQ(base::read_file(file, 10).value(), "new");
  EXPECT_EQ(xattr_of(file, "system.posix_acl_access"), kNamedUserAcl);
  EXPECT_EQ(mode_of(file), 0660u);  // the group bits show the list's mask
  if (user_attrs) {
    EXPECT_EQ(xattr_of(file, "user.origin"), "kept");
  }
  EXPECT_TRUE(report.notes.empty()) << report.notes.front();

  // (A folder whose default list would give every new file the named user.)
  const auto open_folder = dir.path() / "open";
  fs::create_directory(open_folder);
  const auto plain = open_folder / "plain.pptx";
  ASSERT_TRUE(base::write_file_atomic(plain, "old"));
  ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
  ASSERT_EQ(::setxattr(open_folder.c_str(), "system.posix_acl_default", kNamedUserAcl.data(), kNamedUserAcl.size(), 0), 0);
  ASSERT_TRUE(base::write_file_atomic(plain, "new"));
  EXPECT_EQ(xattr_of(plain, "system.posix_acl_access"), std::nullopt);
  EXPECT_EQ(mode_of(plain), 0640u);
}

// The last look right before the rename reads the target's rights and mode again: a mode changed
// while the write ran is the new file's, and a file made read-only meanwhile is refused where the
// caller asks it to be (a file the user names), left as it was, in its own words.
TEST(Fs, TheLastLookReadsTheRightsAndTheModeAgain) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, "old"));
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const auto chmod_while_written = [&](mode_t mode) {
    return [&file, mode](int fd) -> base::Status {
      EXPECT_EQ(::chmod(file.c_str(), mode), 0);
      if (auto w = base::write_all(fd, "new"); !w) return base::fail(base::errno_text(w.error()));
      return {};
    };
  };
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable);
    ASSERT_TRUE(base::write_file_atomic_with(file, chmod_while_written(0600), {.durable = durable}));
    EXPECT_EQ(mode_of(file), 0600u);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    base::WriteReport report;
    const auto refused = base::write_file_atomic_with(file, chmod_while_written(0444),
                                                      {.durable = durable, .refuse_protected = true, .report = &report});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), file.string() + " is read-only");
    EXPECT_EQ(report.refused, file.string() + " is read-only");
    EXPECT_EQ(base::read_file(file, 10).value(), "new");
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Refused at the first look too, before anything is written.
    EXPECT_EQ(base::write_file_atomic(file, "x", {.refuse_protected = true}).error(), file.string() + " is read-only");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  }
}

// A file with another name (a hard link) is said: the write replaces this name only.
TEST(Fs, AReplacedHardLinkIsSaid) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "deck.pptx";
  const auto other = dir.path() / "same deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, "old"));
  fs::create_hard_link(file, other);
  const std::string note = file.string() +
                           " has 1 other name (a hard link); a write puts its new file at this name only, and that "
                           "name keeps the old content";
  EXPECT_EQ(base::file_replace_notes(file), std::vector<std::string>{note});
  base::WriteReport report;
  ASSERT_TRUE(base::write_file_atomic(file, "new", {.report = &report}));
  EXPECT_EQ(report.notes, std::vector<std::string>{note});
  EXPECT_EQ(base::read_file(other, 10).value(), "old");
  EXPECT_TRUE(base::file_replace_notes(file).empty());
}

// The room a writer has is its own: the superuser's takes in the file system's reserve.
TEST(Fs, FolderRoomIsTheRoomOfTheWritingUser) {
  pelnor::testing::TempDir dir;
  struct statvfs st {};
  ASSERT_EQ(::statvfs(dir.path().c_str(), &st), 0);
  const auto room = base::folder_room(dir.path());
  ASSERT_TRUE(room);
  const std::uint64_t bavail = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  const std::uint64_t bfree = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
  // (Other writers on the machine move the count a little between the two looks.)
  const std::uint64_t expected = ::geteuid() == 0 ? bfree : bavail;
  const std::uint64_t slack = 64ull << 20;
  EXPECT_LT(room->bytes > expected ? room->bytes - expected : expected - room->bytes, slack);
  if (bfree - bavail < 2 * slack) GTEST_SKIP() << "this file system keeps no reserve to tell the two apart";
}

TEST(Fs, ReadFileHonoursTheCap) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "f";
  ASSERT_TRUE(base::write_file_atomic(file, "12345"));
  EXPECT_EQ(base::read_file(file, 5).value(), "12345");
  EXPECT_EQ(base::read_file(file, 4).error(), file.string() + " is larger than 4 bytes");
  EXPECT_EQ(base::read_file(dir.path() / "none", 4).error(),
            "cannot read " + (dir.path() / "none").string() + ": No such file or directory");
  EXPECT_EQ(base::read_file_if_exists(dir.path() / "none", 4).value(), std::nullopt);
  EXPECT_FALSE(base::read_file(dir.path(), 4));
}

TEST(Fs, OnlyNameableRegularFilesAreReadAndNothingWaitsOnAFifo) {
  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "f.txt";
  ASSERT_TRUE(base::write_file_atomic(file, "12345"));
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path nul(file.string() + std::string(1, '\0') + ".pptx");  // the system would open f.txt
  struct Case {
    fs::path path;
    std::string reason;  // empty: read
  };
  const Case cases[] = {
      {file, ""},
      {fifo, "not a regular file"},
      {dir.path(), "Is a directory"},
      {nul, "the path contains a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto read = base::read_file(c.path, 100);
    if (c.reason.empty()) {
      EXPECT_EQ(read.value(), "12345");
    } else {
      EXPECT_EQ(read.error(), "cannot read " + c.path.string() + ": " + c.reason);
    }
  }
  EXPECT_FALSE(base::check_path_text(nul.native()));
  EXPECT_TRUE(base::check_path_text(file.native()));
  // No write lands on the name before the NUL either.
  EXPECT_EQ(base::write_file_atomic(nul, "x").error(), "the path contains a NUL character");
  EXPECT_EQ(base::create_new_file(nul, "x").error(), EINVAL);
  EXPECT_FALSE(base::resolve_within(dir.path(), nul));
  EXPECT_EQ(base::read_file(file, 100).value(), "12345");
  // A copy from a FIFO is refused too, and the name stays free.
  base::UniqueFd dir_fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(base::create_new_copy(dir_fd.get(), "copy", fifo).error(), base::kNotARegularFile);
  EXPECT_FALSE(fs::exists(dir.path() / "copy"));
}

// Every file given to close_read_file is closed: at once where it still has a name or is small,
// and soon on a thread of its own where it held the last hold on a large file that has none.
TEST(Fs, ReadFilesAreClosedAtOnceOrSoonAfter) {
  pelnor::testing::TempDir dir;
  const auto opened = [&](const char* name, off_t size, bool unlinked) {
    const fs::path path = dir.path() / name;
    pelnor::testing::write_bytes(path);
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    if (unlinked) fs::remove(path);
    return fd;
  };
  const auto is_open = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
  for (const auto& [name, size, unlinked] : {std::tuple{"named", off_t{256} << 20, false}, {"small", off_t{1} << 20, true}}) {
    const int fd = opened(name, size, unlinked);
    base::close_read_file(fd);
    EXPECT_FALSE(is_open(fd)) << name;
  }
  const int large = opened("large", off_t{256} << 20, true);
  base::close_read_file(large);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (is_open(large) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(is_open(large));
}

TEST(Fs, ResolveWithinConfinesPathsToTheRoot) {
  pelnor::testing::TempDir dir;
  const auto root = fs::canonical(dir.path()) / "root";
  fs::create_directories(root / "sub");
  fs::create_directories(dir.path() / "outside");
  fs::create_directory_symlink(dir.path() / "outside", root / "out-link");
  fs::create_directory_symlink(root / "sub", root / "in-link");
  fs::create_symlink(dir.path() / "outside" / "missing", root / "dangling");

  struct Case {
    std::string candidate;
    std::optional<fs::path> resolved;  // nothing: refused
  };
  const Case cases[] = {
      {"sub/new.txt", root / "sub" / "new.txt"},
      {"new/deeper/file", root / "new" / "deeper" / "file"},
      {".", root},
      {"sub/../x", root / "x"},
      {"in-link/x", root / "sub" / "x"},
      {"../x", std::nullopt},
      {"sub/../../x", std::nullopt},
      {"out-link/x", std::nullopt},
      {"missing/../../x", std::nullopt},
      {"dangling", std::nullopt},
      {(dir.path() / "outside" / "f").string(), std::nullopt},
      {(root / "sub" / "f").string(), root / "sub" / "f"},
  };
  for (const auto& c : cases) {
    const auto r = base::resolve_within(root, c.candidate);
    if (c.resolved) {
      ASSERT_TRUE(r) << c.candidate << ": " << r.error();
      EXPECT_EQ(*r, *c.resolved) << c.candidate;
    } else {
      EXPECT_FALSE(r) << c.candidate << " gave " << r.value_or("");
    }
  }
  EXPECT_EQ(base::resolve_within(root, "../x").error(), "../x is outside " + root.string());
  EXPECT_TRUE(base::path_is_within("/a/b", "/a/b/c"));
  EXPECT_FALSE(base::path_is_within("/a/b", "/a/bc"));
}

TEST(Fs, KeepAsideRenamesAndReports) {
  pelnor::testing::TempDir dir;
  base::FakeClock clock;
  const auto file = dir.path() / "workspaces.json";
  ASSERT_TRUE(base::write_file_atomic(file, "{broken"));
  base::LogCapture log;
  const auto first = base::keep_aside(file, "workspaces", "expected value at line 1 column 2", clock);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->filename(), "workspaces.json.unreadable-1700000000000");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(base::read_file(*first, 100).value(), "{broken");
  ASSERT_TRUE(base::write_file_atomic(file, "again"));
  const auto second = base::keep_aside(file, "workspaces", "bad", clock);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->filename(), "workspaces.json.unreadable-1700000000000-1");
  EXPECT_EQ(base::read_file(*first, 100).value(), "{broken");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "[workspaces] kept unreadable " + file.string() + " aside as " + first->string() +
                                ": expected value at line 1 column 2");
  EXPECT_FALSE(base::keep_aside(file, "workspaces", "gone", clock));
}

std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(FsCreateNew, CreatesTheFileWhenTheNameIsFreeAndNeverReplaces) {
  pelnor::testing::TempDir dir;
  const base::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  ASSERT_TRUE(base::create_new_file(folder.get(), "deck.pptx", "PK bytes", 0600));
  EXPECT_EQ(base::read_file(dir.path() / "deck.pptx", 100).value(), "PK bytes");
  EXPECT_EQ(mode_of(dir.path() / "deck.pptx"), 0600u);

  const auto taken = base::create_new_file(folder.get(), "deck.pptx", "other");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), EEXIST);
  EXPECT_EQ(base::read_file(dir.path() / "deck.pptx", 100).value(), "PK bytes");

  // A link at the name counts as taken, even one that leads nowhere; nothing is made at its target.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "link.pptx");
  EXPECT_EQ(base::create_new_file(folder.get(), "link.pptx", "x").error(), EEXIST);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));

  for (const char* bad : {"", ".", "..", "a/b"}) {
    EXPECT_EQ(base::create_new_file(folder.get(), bad, "x").error(), EINVAL) << bad;
  }
  // No temporary file stays behind, whatever the outcome.
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

TEST(FsCreateNew, CopiesAFileAndWorksFromAPath) {
  pelnor::testing::TempDir dir;
  const std::string big(200'000, 'b');  // several copy chunks
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "source", big));
  const base::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(base::create_new_copy(folder.get(), "copy", dir.path() / "source"));
  EXPECT_EQ(base::read_file(dir.path() / "copy", 300'000).value(), big);

  EXPECT_EQ(base::create_new_copy(folder.get(), "none", dir.path() / "missing").error(), ENOENT);
  EXPECT_FALSE(fs::exists(dir.path() / "none"));

  ASSERT_TRUE(base::create_new_file(dir.path() / "by-path", "text"));
  EXPECT_EQ(base::read_file(dir.path() / "by-path", 10).value(), "text");
  EXPECT_EQ(base::create_new_file(dir.path() / "by-path", "again").error(), EEXIST);
  EXPECT_EQ(base::create_new_file(dir.path() / "no-folder" / "f", "x").error(), ENOENT);
  EXPECT_EQ(entries_in(dir.path()), 3u);
}

TEST(FsCreateNew, OfRacingWritersOneWinsAndTheFileIsAlwaysWhole) {
  pelnor::testing::TempDir dir;
  const auto target = dir.path() / "shared";
  const base::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  constexpr int kWriters = 8;
  std::atomic<int> won{0}, taken{0};
  std::atomic<bool> done{false};
  std::atomic<int> partial_reads{0};
  // A reader that sees the name must see all of the content.
  std::thread reader([&] {
    while (!done) {
      auto bytes = base::read_file_if_exists(target, 1 << 20);
      if (bytes && *bytes && (*bytes)->size() != 100'000) ++partial_reads;
    }
  });
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      const auto r = base::create_new_file(folder.get(), "shared", std::string(100'000, static_cast<char>('a' + i)));
      if (r) ++won;
      if (!r && r.error() == EEXIST) ++taken;
    });
  }
  for (auto& w : writers) w.join();
  done = true;
  reader.join();
  EXPECT_EQ(won, 1);
  EXPECT_EQ(taken, kWriters - 1);
  EXPECT_EQ(partial_reads, 0);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(FsWriteAll, WritesEverythingToPipesAndSocketsAndReportsTheErrno) {
  // More than a pipe holds at once: the writer must continue after short writes.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  base::UniqueFd read_end(p[0]), write_end(p[1]);
  const std::string big(1 << 20, 'x');
  std::string got;
  std::thread drain([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(read_end.get(), buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(base::write_all(write_end.get(), big));
  write_end.reset();
  drain.join();
  EXPECT_EQ(got.size(), big.size());

  // A socket whose peer is gone fails with EPIPE instead of raising SIGPIPE.
  int s[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
  base::UniqueFd mine(s[0]);
  ::close(s[1]);
  EXPECT_EQ(base::write_all(mine.get(), "hello").error(), EPIPE);

  EXPECT_EQ(base::write_all(-1, "x").error(), EBADF);
  EXPECT_TRUE(base::write_all(-1, ""));  // nothing to write, nothing attempted
}

// A leftover of an interrupted write laid out for a sweep: its name, whether it is old enough to
// be swept (written ten minutes ago) and whether the sweep should remove it.
struct Leftover {
  std::string name;
  bool old;
  bool removed;
};

void lay_out(const fs::path& dir, std::span<const Leftover> cases, std::string_view content = "x") {
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  for (const Leftover& c : cases) {
    std::ofstream(dir / c.name) << content;
    if (c.old) fs::last_write_time(dir / c.name, old);
  }
}

TEST(FsOrphanedTemporaries, OnlyOldLeftoversOfInterruptedWritesAreRemoved) {
  pelnor::testing::TempDir tmp;
  const fs::path dir = tmp.path();
  fs::create_directories(dir / ".sub.json.tmp-0123456789ab");
  const Leftover cases[] = {
      {".workspaces.json.tmp-0123456789ab", true, true},
      {".workspaces.json.tmp-a1b2c3d4e5f6", false, false},  // a write that may still be running
      {".workspaces.json.tmp-0123456789", true, false},     // too short
      {".workspaces.json.tmp-0123456789AB", true, false},   // not ours
      {"workspaces.json.tmp-0123456789ab", true, false},    // not hidden
      {"workspaces.json", true, false},
      {".deck.pptx.halvestrom-0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp", true, true},
      {".deck.pptx.halvestrom-0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp2", true, false},
      {".deck.pptx.halvestrom-0B8F2C1E-5D4A-4C3B-9A2F-1E0D9C8B7A65.tmp", true, false},
  };
  lay_out(dir, cases);
  EXPECT_EQ(base::remove_orphaned_temporaries(dir), 2u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir / ".sub.json.tmp-0123456789ab"));
  EXPECT_EQ(base::remove_orphaned_temporaries(dir / "missing"), 0u);
}

TEST(FsOrphanedTemporaries, TheNextWriteOfAFileRemovesWhatInterruptedWritesOfThatFileLeft) {
  pelnor::testing::TempDir tmp;
  const fs::path dir = tmp.path();
  const std::string uuid = "0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65";
  const std::string long_name = std::string(240, 'l') + ".pptx";
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  const Leftover cases[] = {
      {".deck.pptx.halvestrom-" + uuid + ".tmp", true, true},
      {".deck.pptx.tmp-0123456789ab", true, true},
      {".deck.pptx.halvestrom-1b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp", false, false},  // maybe still written
      {".other.pptx.halvestrom-" + uuid + ".tmp", true, false},                            // another file's
      {".deck.pptx.x.halvestrom-" + uuid + ".tmp", true, false},                           // of deck.pptx.x
      {".deck.pptx.halvestrom-" + uuid + ".tmp.bak", true, false},
      {".deck.pptx.halvestrom-0B8F2C1E-5D4A-4C3B-9A2F-1E0D9C8B7A65.tmp", true, false},
      {"deck.pptx.halvestrom-" + uuid + ".tmp", true, false},
      {".deck.pptx.tmp-0123456789abc", true, false},
      {"." + long_name.substr(0, 202) + ".halvestrom-" + uuid + ".tmp", true, true},  // cut short
      {"." + long_name.substr(0, 201) + ".halvestrom-" + uuid + ".tmp", true, false},
  };
  lay_out(dir, cases, "a copy");
  // Only regular files of this folder: a link of the name (and what it points to), a folder of
  // the name and the temporaries of a subfolder stay.
  const fs::path elsewhere = dir / "sub" / ("." + std::string("deck.pptx") + ".halvestrom-" + uuid + ".tmp");
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << "kept";
  fs::last_write_time(elsewhere, old);
  const fs::path link = dir / ".deck.pptx.halvestrom-2b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp";
  fs::create_symlink(elsewhere, link);
  const fs::path folder = dir / ".deck.pptx.tmp-a1b2c3d4e5f6";
  fs::create_directories(folder);
  fs::last_write_time(folder, old);

  ASSERT_TRUE(base::write_file_atomic(dir / "deck.pptx", "new deck"));
  ASSERT_TRUE(base::write_file_atomic(dir / long_name, "long"));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(pelnor::testing::read_bytes(elsewhere), "kept");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(base::read_file(dir / "deck.pptx", 100).value(), "new deck");

  // A create-new write of a name does the same; the folder-wide sweep leaves links and folders too.
  std::ofstream(dir / ".new.json.tmp-0123456789ab") << "x";
  fs::last_write_time(dir / ".new.json.tmp-0123456789ab", old);
  ASSERT_TRUE(base::create_new_file(dir / "new.json", "{}"));
  EXPECT_FALSE(fs::exists(dir / ".new.json.tmp-0123456789ab"));
  base::remove_orphaned_temporaries(dir);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(dir / (".deck.pptx.halvestrom-1b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp")));
}

TEST(FsOrphanedTemporaries, AWriterOfManyFilesSweepsTheirLeftoversOnceAndItsWritesThenSkipIt) {
  pelnor::testing::TempDir tmp;
  const fs::path dir = tmp.path();
  const std::string uuid = "0b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65";
  const Leftover cases[] = {
      {".slide-001.png.halvestrom-" + uuid + ".tmp", true, true},
      {".slide-002.png.tmp-0123456789ab", true, true},
      {".slide-002.png.halvestrom-1b8f2c1e-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp", false, false},  // maybe still written
      {".notes.txt.halvestrom-" + uuid + ".tmp", true, false},                                // a file not named
      {".slide-003.png.halvestrom-" + uuid + ".tmp", true, false},
      {"slide-001.png", true, false},
  };
  lay_out(dir, cases);
  const std::vector<std::string> names = {"slide-001.png", "slide-002.png", "", ".."};
  EXPECT_EQ(base::remove_orphaned_temporaries_of_names(dir, names), 2u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_EQ(base::remove_orphaned_temporaries_of_names(dir / "missing", names), 0u);

  // A write with the sweep off leaves what an interrupted write of its file left; by default it goes.
  const fs::path leftover = dir / (".slide-003.png.halvestrom-" + uuid + ".tmp");
  ASSERT_TRUE(base::write_file_atomic(dir / "slide-003.png", "png", {.durable = false, .sweep_leftovers = false}));
  EXPECT_TRUE(fs::exists(leftover));
  EXPECT_EQ(base::read_file(dir / "slide-003.png", 100).value(), "png");
  ASSERT_TRUE(base::write_file_atomic(dir / "slide-003.png", "png 2"));
  EXPECT_FALSE(fs::exists(leftover));
}

TEST(FsOrphanedTemporaries, AWriterTakesBackTheTemporariesOfItsMarkWhateverTheirAge) {
  pelnor::testing::TempDir tmp;
  const fs::path dir = tmp.path();
  // A marked write names its temporary with the mark.
  std::string seen;
  ASSERT_TRUE(base::write_file_atomic_with(
      dir / "deck.pptx",
      [&](int fd) -> base::Status {
        for (const auto& entry : fs::directory_iterator(dir)) seen = entry.path().filename().string();
        return base::write_all(fd, "deck") ? base::Status() : base::fail("short");
      },
      {.temporary_mark = "c0ffee01"}));
  EXPECT_TRUE(seen.starts_with(".deck.pptx.halvestrom-c0ffee01-")) << seen;

  const std::string rest = "-5d4a-4c3b-9a2f-1e0d9c8b7a65.tmp";
  const auto cutoff = std::chrono::system_clock::now() - std::chrono::seconds(30);
  const struct {
    std::string name;
    bool before_cutoff;
    bool removed;
  } cases[] = {
      {".deck.pptx.halvestrom-c0ffee01" + rest, true, true},  // a second old: no age rule
      {".deck.pptx.halvestrom-c0ffee01-6d4a-4c3b-9a2f-1e0d9c8b7a65.tmp", true, true},
      {".deck.pptx.halvestrom-c0ffee01-7d4a-4c3b-9a2f-1e0d9c8b7a65.tmp", false, false},  // written since
      {".deck.pptx.halvestrom-c0ffee02" + rest, true, false},   // another writer's
      {".deck.pptx.halvestrom-C0FFEE01" + rest, true, false},
      {".other.pptx.halvestrom-c0ffee01" + rest, true, false},  // another file's
      {".deck.pptx.tmp-c0ffee010000", true, false},             // a create-new write's
      {".deck.pptx.halvestrom-c0ffee01" + rest + ".bak", true, false},
  };
  const auto when = [](std::chrono::system_clock::time_point t) {
    return fs::file_time_type::clock::now() + std::chrono::duration_cast<fs::file_time_type::duration>(t - std::chrono::system_clock::now());
  };
  for (const auto& c : cases) {
    std::ofstream(dir / c.name) << "a copy";
    fs::last_write_time(dir / c.name, when(cutoff + (c.before_cutoff ? -std::chrono::seconds(1) : std::chrono::seconds(1))));
  }
  const fs::path link = dir / (".deck.pptx.halvestrom-c0ffee01-5d4a-4c3b-9a2f-2e0d9c8b7a65.tmp");
  fs::create_symlink(dir / "deck.pptx", link);

  const base::MarkedTemporaries swept = base::remove_marked_temporaries_of(dir / "deck.pptx", "c0ffee01", cutoff);
  EXPECT_EQ(swept.removed, 2u);
  EXPECT_EQ(swept.left, 0u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(pelnor::testing::read_bytes(dir / "deck.pptx"), "deck");
  // No mark, no sweep.
  EXPECT_EQ(base::remove_marked_temporaries_of(dir / "deck.pptx", "", std::chrono::system_clock::now()).removed, 0u);
}

}  // namespace
