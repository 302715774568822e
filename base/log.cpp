#include "base/log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/fs.h"

namespace base {

namespace {

std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}

LogCapture* g_capture = nullptr;  // guarded by log_mutex()

}  // namespace

void log(std::string_view tag, std::string_view message) {
  std::string line;
  line.reserve(tag.size() + message.size() + 4);
  line.push_back('[');
  line.append(tag);
  line.append("] ");
  for (char c : message) {
    if (c == '\n') {
      line.append("\\n");
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  std::lock_guard lock(log_mutex());
  if (g_capture != nullptr) {
    g_capture->add(std::move(line));
    return;
  }
  line.push_back('\n');
  (void)write_all(STDERR_FILENO, line);  // nowhere left to report a failure
}

LogCapture::LogCapture() {
  std::lock_guard lock(log_mutex());
  previous_ = g_capture;
  g_capture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard lock(log_mutex());
  // Captures end in reverse order of their start; tolerate a different order anyway.
  if (g_capture == this) g_capture = previous_;
}

void LogCapture::add(std::string line) { lines_.push_back(std::move(line)); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(log_mutex());
  return lines_;
}

bool LogCapture::contains(std::string_view text) const {
  std::lock_guard lock(log_mutex());
  for (const auto& l : lines_) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::clear() {
  std::lock_guard lock(log_mutex());
  lines_.clear();
}

}  // namespace base
