/*
 * Registers itself as the log sink when built, gathers the lines it is handed under a mutex, and
 * names the earlier sink when it ends.
 */
#include "base/test/log_capture.h"

namespace base {

LogCapture::LogCapture() : previous_(set_log_sink(this)) {}

LogCapture::~LogCapture() { end_log_sink(this, previous_); }

void LogCapture::accept(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, which stays unchanged while other threads go on logging.
  return lines_;
}

bool LogCapture::contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace base
