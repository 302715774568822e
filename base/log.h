#pragma once
// Diagnostic lines: one line per event on stderr, "[tag] message". The tag is a component's
// name ("session", "mcp_http") or, in the slide libraries, their module name
// ("quarvelin_pptx::opc"). Never pass secrets to these functions. Tests capture the lines with
// base/test/log_capture.h.
//
//   base::log("session", "stored session unreadable");
//   base::logf("mcp_http", "listening on port {}", port);
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace base {

// Writes "[tag] message" and a line feed as one write. Line feeds inside the message are
// written as "\n" so that one event stays one line.
void log(std::string_view tag, std::string_view message);

template <class... Args>
void logf(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  log(tag, fmt::format(format, std::forward<Args>(args)...));
}

// Where logged lines go instead of stderr while a test captures them (base/test/log_capture.h).
// accept() is called under the log's lock, one line at a time, from any thread.
class LogSink {
 public:
  virtual void accept(std::string line) = 0;

 protected:
  ~LogSink() = default;
};
// Makes `sink` receive every line; gives the sink it replaces (nothing: stderr).
LogSink* set_log_sink(LogSink* sink);
// Ends `sink`: when it is the current one, `previous` (nothing: stderr) takes its place. Once
// this returns, `sink` receives no more lines. Sinks may end in any order.
void end_log_sink(LogSink* sink, LogSink* previous);

}  // namespace base
