#pragma once
// Capture of logged lines for tests (test-only library pelnor_base_test).
//   base::LogCapture log;  ...  EXPECT_TRUE(log.contains("[session] ..."));
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

namespace base {

// While alive, collects every line logged in the process (from any thread) instead of
// writing it to stderr. Captures nest: the innermost one receives the lines.
class LogCapture final : public LogSink {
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
  void accept(std::string line) override;

  LogSink* previous_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
};

}  // namespace base
