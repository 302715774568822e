#pragma once
// Watching one folder (not its subfolders) for changes to the files in it. The real watcher
// uses inotify and reports only changes: modification, attribute change, creation, removal and
// renames in or out; reads, opens and closes never reach the handler. A lost-events overflow is
// reported with no name. A scriptable fake stands in for it in tests.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"

namespace pelnor::platform {

enum class WatchEventKind : std::uint8_t {
  Access,    // read, open or close: never a change (only the fake sends these)
  Modify,    // contents or attributes changed
  Create,    // created, or renamed into the folder
  Remove,    // removed, or renamed out of the folder
  Overflow,  // events were lost; any file may have changed
};

struct WatchEvent {
  WatchEventKind kind = WatchEventKind::Modify;
  std::vector<std::string> names;  // last components of the files concerned; empty for Overflow
};

// Runs on the watcher's own thread.
using WatchHandler = std::function<void(const WatchEvent&)>;

// An active watch; destroying it stops the watching and waits until its handler has returned.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
};

class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  // Starts watching `folder`. Errors: the system's reason (strerror's text).
  virtual base::Result<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder,
                                                                  WatchHandler handler) = 0;
};

// The inotify watcher.
std::unique_ptr<FileWatcher> inotify_file_watcher();

// The process's watcher: inotify unless a test put another in its place.
FileWatcher& file_watcher();
// Tests: makes `watcher` the process's watcher until the guard goes away.
class ScopedFileWatcher {
 public:
  explicit ScopedFileWatcher(FileWatcher& watcher);
  ~ScopedFileWatcher();
  ScopedFileWatcher(const ScopedFileWatcher&) = delete;
  ScopedFileWatcher& operator=(const ScopedFileWatcher&) = delete;

 private:
  FileWatcher* previous_;
};

// A watcher for tests: watches are recorded by folder and events are sent by the test on its
// own thread; the next watch can be made to fail.
class FakeFileWatcher final : public FileWatcher {
 public:
  base::Result<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder,
                                                          WatchHandler handler) override;
  // Sends the event to every live watch of the folder; gives how many received it.
  int send(const std::filesystem::path& folder, const WatchEvent& event);
  void fail_next(std::string reason);
  int live_watches();

 private:
  struct Entry {
    std::filesystem::path folder;
    WatchHandler handler;
    std::shared_ptr<bool> alive;
  };
  friend class FakeWatch;
  std::mutex mutex_;
  std::vector<Entry> entries_;
  std::string fail_reason_;
};

}  // namespace pelnor::platform
