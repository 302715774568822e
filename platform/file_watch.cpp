/*
 * A background thread polls inotify and turns its raw records into WatchEvents, until an eventfd
 * written by the watch's destructor ends the loop. Both descriptors are set up before that thread
 * exists, so a setup error goes back to the caller of watch_folder. Callers reach the watcher
 * through file_watcher(), which a ScopedFileWatcher can redirect, for example to the fake that
 * calls handlers on the sender's thread.
 */
#include "platform/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/fs.h"

namespace pelnor::platform {

namespace {

constexpr std::uint32_t kChangeMask = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// The tests run in order, so one record gives exactly one kind: a new subfolder (IN_CREATE with
// IN_ISDIR) is a Create. Masks outside these groups, such as IN_IGNORED when the kernel drops the
// watch, fall through to Access, which run() discards.
WatchEventKind kind_of(std::uint32_t mask) {
  if (mask & IN_Q_OVERFLOW) return WatchEventKind::Overflow;
  if (mask & (IN_CREATE | IN_MOVED_TO)) return WatchEventKind::Create;
  if (mask & (IN_DELETE | IN_MOVED_FROM)) return WatchEventKind::Remove;
  if (mask & (IN_MODIFY | IN_ATTRIB)) return WatchEventKind::Modify;
  return WatchEventKind::Access;
}

class InotifyWatch final : public FolderWatch {
 public:
  InotifyWatch(base::UniqueFd inotify, base::UniqueFd wake, WatchHandler handler)
      : inotify_(std::move(inotify)), wake_(std::move(wake)), handler_(std::move(handler)) {
    // Started in the body, once all the fields that run() reads have been constructed.
    thread_ = std::thread([this] { run(); });
  }
  ~InotifyWatch() override {
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
    // Waits for a handler call in progress, so the watch must not be destroyed from inside its own
    // handler: the thread would be joining itself.
    thread_.join();
  }

 private:
  void run() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The wake descriptor is checked first, so a stop wins over file events that are still
      // queued. It is never read, which keeps it readable once written.
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) {
        if (fds[0].revents != 0) return;
        continue;
      }
      const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
      if (got <= 0) {
        // The descriptor is non-blocking, so a read that finds nothing goes back to poll.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
      }
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event header;
        std::memcpy(&header, buffer + at, sizeof header);
        const char* name = buffer + at + sizeof(inotify_event);
        // One read can return several records of varying size. The offset moves before any
        // `continue`, or a skipped record would be parsed forever. With a 16-byte header and len
        // 16, the next record starts 32 bytes on.
        at += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
        if (at > got) break;
        WatchEvent event;
        event.kind = kind_of(header.mask);
        if (event.kind == WatchEventKind::Access) continue;
        // The kernel pads names with NULs and counts them in len: "a.txt" may come with len 16 but
        // must yield 5 characters.
        if (header.len > 0) event.names.emplace_back(name, ::strnlen(name, header.len));
        handler_(event);
      }
    }
  }

  base::UniqueFd inotify_;
  base::UniqueFd wake_;
  WatchHandler handler_;
  std::thread thread_;
};

class InotifyWatcher final : public FileWatcher {
 public:
  base::Result<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder,
                                                          WatchHandler handler) override {
    base::UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify) return base::fail(base::errno_text(errno));
    // IN_ONLYDIR makes the call fail for anything that is not a folder.
    if (::inotify_add_watch(inotify.get(), folder.c_str(), kChangeMask | IN_ONLYDIR) < 0)
      return base::fail(base::errno_text(errno));
    base::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return base::fail(base::errno_text(errno));
    return std::unique_ptr<FolderWatch>(std::make_unique<InotifyWatch>(std::move(inotify), std::move(wake), std::move(handler)));
  }
};

// Null stands for the inotify watcher, which file_watcher() creates on first use.
std::atomic<FileWatcher*> current_watcher{nullptr};

}  // namespace

std::unique_ptr<FileWatcher> inotify_file_watcher() { return std::make_unique<InotifyWatcher>(); }

FileWatcher& file_watcher() {
  if (FileWatcher* w = current_watcher.load()) return *w;
  static const std::unique_ptr<FileWatcher> real = inotify_file_watcher();
  return *real;
}

// The guard keeps only pointers, so `watcher` must outlive it. Nested guards must end in reverse
// order, as each puts back what it found.
ScopedFileWatcher::ScopedFileWatcher(FileWatcher& watcher) : previous_(current_watcher.exchange(&watcher)) {}
ScopedFileWatcher::~ScopedFileWatcher() { current_watcher.store(previous_); }

class FakeWatch final : public FolderWatch {
 public:
  FakeWatch(FakeFileWatcher& owner, std::shared_ptr<bool> alive) : owner_(owner), alive_(std::move(alive)) {}
  ~FakeWatch() override {
    std::lock_guard lock(owner_.mutex_);
    *alive_ = false;
    // Matching the shared flag's address removes just this watch, even when another one has the
    // same folder.
    std::erase_if(owner_.entries_, [&](const FakeFileWatcher::Entry& e) { return e.alive == alive_; });
  }

 private:
  FakeFileWatcher& owner_;
  std::shared_ptr<bool> alive_;
};

base::Result<std::unique_ptr<FolderWatch>> FakeFileWatcher::watch_folder(const std::filesystem::path& folder,
                                                                         WatchHandler handler) {
  std::lock_guard lock(mutex_);
  // Taking the reason out makes the failure happen once. An empty reason arms nothing.
  if (!fail_reason_.empty()) return base::fail(std::exchange(fail_reason_, {}));
  auto alive = std::make_shared<bool>(true);
  entries_.push_back({folder, std::move(handler), alive});
  return std::unique_ptr<FolderWatch>(std::make_unique<FakeWatch>(*this, alive));
}

// Folders are compared as written, so "/a/" does not match a watch on "/a". The mutex is not
// recursive: a handler must not call this watcher or destroy one of its watches.
int FakeFileWatcher::send(const std::filesystem::path& folder, const WatchEvent& event) {
  // Sent while holding the lock, as the real watcher's thread would: a watch being destroyed
  // waits until the handler has returned.
  std::lock_guard lock(mutex_);
  int sent = 0;
  for (const Entry& e : entries_) {
    if (e.folder != folder || !*e.alive) continue;
    e.handler(event);
    ++sent;
  }
  return sent;
}

void FakeFileWatcher::fail_next(std::string reason) {
  std::lock_guard lock(mutex_);
  fail_reason_ = std::move(reason);
}

int FakeFileWatcher::live_watches() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

}  // namespace pelnor::platform
