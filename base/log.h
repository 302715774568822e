#pragma once
// Diagnostic lines: one line per event on stderr, "[tag] message". The tag is a component's
// name ("session", "mcp_http") or, in the slide libraries, their module name
// ("quarvelin_pptx::opc"). Never pass secrets to these functions.
//
//   base::log("session", "stored session unreadable");
//   base::logf("mcp_http", "listening on port {}", port);
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// Writes "[tag] message" and a line feed as one write. Line feeds inside the message are
// written as "\n" so that one event stays one line.
void log(std::string_view tag, std::string_view message);

template <class... Args>
void logf(std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
  log(tag, fmt::format(format, std::forward<Args>(args)...));
}

// While alive, collects every line logged in the process (from any thread) instead of
// writing it to stderr. Captures nest: the innermost one receives the lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whole lines as they would have been written, without the line feed.
  std::vector<std::string> lines() const;
  // Whether some line contains the text.
  bool contains(std::string_view text) const;
  void clear();

 private:
  friend void log(std::string_view, std::string_view);
  void add(std::string line);
  LogCapture* previous_;
  std::vector<std::string> lines_;  // guarded by the log mutex
};

}  // namespace base
