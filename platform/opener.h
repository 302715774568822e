#pragma once
// Opening links and files with the desktop's default program, and showing a file in its folder.
// The real opener starts /usr/bin/xdg-open with an argument vector, never through a shell.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pelnor::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual base::Status open_url(std::string_view url) = 0;
  virtual base::Status open_path(std::string_view path) = 0;
  // Shows the file in its folder (the folder is opened; the desktop has no selection to offer).
  virtual base::Status reveal(std::string_view path) = 0;
};

class XdgOpener final : public Opener {
 public:
  explicit XdgOpener(std::string program = "/usr/bin/xdg-open");
  base::Status open_url(std::string_view url) override;
  base::Status open_path(std::string_view path) override;
  base::Status reveal(std::string_view path) override;

 private:
  base::Status spawn(std::string_view argument);
  std::string program_;
};

class RecordingOpener final : public Opener {
 public:
  struct Call {
    std::string kind;  // "url", "path", "reveal"
    std::string target;
    bool operator==(const Call&) const = default;
  };
  base::Status open_url(std::string_view url) override;
  base::Status open_path(std::string_view path) override;
  base::Status reveal(std::string_view path) override;
  std::vector<Call> calls() const;
  // The next calls fail with `text` (nothing: succeed again).
  void fail_with(std::optional<std::string> text);

 private:
  base::Status record(std::string kind, std::string_view target);
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::optional<std::string> fault_;
};

// Opens nothing and appends one JSON line {"kind","target"} per request to a file, so that a
// test can act as the desktop of a Hub that runs as a process of its own. Kinds as above.
class FileRecordingOpener final : public Opener {
 public:
  explicit FileRecordingOpener(std::string file);
  base::Status open_url(std::string_view url) override;
  base::Status open_path(std::string_view path) override;
  base::Status reveal(std::string_view path) override;

 private:
  base::Status append(std::string_view kind, std::string_view target);
  std::mutex mutex_;
  std::string file_;
};

// The process-wide opener (an XdgOpener unless replaced).
std::shared_ptr<Opener> opener();
void set_opener(std::shared_ptr<Opener> opener);

}  // namespace pelnor::platform
