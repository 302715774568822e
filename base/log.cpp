/*
 * Flattens each event to a single line and hands it, under one mutex, to the installed sink or
 * else to stderr. The sink pointer changes under that same mutex, so replacing or ending a sink
 * waits until a line being delivered is finished.
 */
#include "base/log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "base/fs.h"

namespace base {

namespace {

// Built on first use, so code that logs during static initialization finds a constructed mutex.
std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}

LogSink* g_sink = nullptr;  // guarded by log_mutex()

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
  if (g_sink != nullptr) {
    g_sink->accept(std::move(line));
    return;
  }
  line.push_back('\n');
  (void)write_all(STDERR_FILENO, line);  // nowhere left to report a failure
}

LogSink* set_log_sink(LogSink* sink) {
  std::lock_guard lock(log_mutex());
  return std::exchange(g_sink, sink);
}

void end_log_sink(LogSink* sink, LogSink* previous) {
  std::lock_guard lock(log_mutex());
  if (g_sink == sink) g_sink = previous;
}

}  // namespace base
