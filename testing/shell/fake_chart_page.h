#pragma once
// The page of hidden chart renderer windows ("chart-file-*") for tests of the file target: it
// takes its boot chart, reports ready, answers "halvestrom:mcp-op" (get_chart_data with the
// chart it holds, a scripted check_chart, every other operation ok unless scripted to fail or to
// stay silent; "edit" merges its args into the chart) and "halvestrom:mcp-export-png" with a
// real PNG whose "prIv" chunk carries the chart (0x01 and zlib of its JSON).
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/shell/app.h"

namespace pelnor::testing {

class FakeChartPage : public std::enable_shared_from_this<FakeChartPage> {
 public:
  struct OpAnswer {
    bool ok = true;
    std::optional<std::string> error;
    std::optional<base::json::Json> details;  // none: {} (get_chart_data: the chart)
    bool silent = false;                      // never answers
    static OpAnswer failing(std::optional<std::string> error = std::nullopt) {
      OpAnswer a;
      a.ok = false;
      a.error = std::move(error);
      return a;
    }
  };
  struct Export {
    std::string label;
    base::json::Json payload;  // {requestId, filePath, scaleFactor, backgroundColor, dimensions}
  };

  static std::shared_ptr<FakeChartPage> attach(platform::AppHandle app);
  ~FakeChartPage();
  FakeChartPage(const FakeChartPage&) = delete;
  FakeChartPage& operator=(const FakeChartPage&) = delete;

  void answer_op(std::string op, OpAnswer answer);
  void never_ready(bool on);
  // The export reports this path instead of the one it was asked for (and writes there).
  void export_elsewhere(std::optional<std::string> path);
  // The exported PNG carries no "prIv" chunk.
  void export_without_chart(bool on);
  // Runs on the loop's thread when a render (not a warm-up) is exported, before it is reported.
  void on_render(std::function<void()> hook);

  std::vector<std::string> windows_opened() const;
  std::vector<std::string> ops_seen() const;  // "op" per request, in order
  std::vector<Export> exports() const;
  std::optional<base::json::Json> chart_of(const std::string& label) const;

 private:
  class Observer;
  explicit FakeChartPage(platform::AppHandle app);
  void loaded(const std::string& label);
  void event(const std::string& label, const std::string& name, const base::json::Json& payload);
  void invoke(const std::string& label, std::string command, base::json::Json args,
              std::function<void(const base::json::Json&)> done = {});

  platform::AppHandle app_;
  std::uint64_t observer_id_ = 0;
  mutable std::mutex mu_;
  std::map<std::string, OpAnswer> answers_;
  std::map<std::string, base::json::Json> charts_;
  std::vector<std::string> opened_;
  std::vector<std::string> ops_;
  std::vector<Export> exports_;
  bool never_ready_ = false;
  std::optional<std::string> elsewhere_;
  bool without_chart_ = false;
  std::function<void()> on_render_;
};

// A PNG of one transparent pixel; with chart data, a "prIv" chunk of 0x01 and its zlib stream.
std::string fake_chart_png(const std::optional<base::json::Json>& chart);

}  // namespace pelnor::testing
