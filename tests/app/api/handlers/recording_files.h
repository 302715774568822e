/*
 * Stands in for a chart surface without touching a file: the asynchronous calls log the ref they
 * were given and answer with a fixed value or one the test has set. The set of open refs is the
 * state that decides session answers. open_chart adds to it, session_close takes away, and a test
 * may fill it directly to pretend that a session exists.
 */
#pragma once
// A file or deck chart surface that records what the handlers asked of it.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/handlers/surfaces.h"

namespace pelnor::api::handlers {

class RecordingFiles : public FileCharts {
 public:
  bool session_open(const platform::AppHandle&, const std::string& ref) override { return open.contains(ref); }
  base::Task<ApiResult<std::string>> open_chart(platform::AppHandle, std::string ref) override {
    opened.push_back(ref);
    open.insert(ref);
    co_return window;
  }
  base::Task<ApiResult<FramePicture>> chart_png(platform::AppHandle, std::string ref) override {
    rendered.push_back(ref);
    // Runs after the ref is logged and before the picture is returned, so a test can change state
    // in mid-render. An empty std::function would throw when called, hence the check.
    if (during_render) during_render();
    co_return picture;
  }
  base::Task<ApiResult<base::json::Json>> get_chart_data(platform::AppHandle, std::string ref) override {
    read.push_back(ref);
    co_return base::json::Json{{"chart_data", {{"k", 1}}}, {"source", "file"}};
  }
  void mark_dirty(const std::string& ref) override { dirty.push_back(ref); }
  // erase gives the number of refs removed, so a second close of the same ref answers false.
  bool session_close(const platform::AppHandle&, const std::string& ref) override { return open.erase(ref) > 0; }
  base::Task<ApiResult<base::json::Json>> commit_keeping_session(platform::AppHandle, std::string reference) override {
    committed.push_back(reference);
    co_return base::json::Json{{"written", true}};
  }

  // open_chart answers with this label for any ref, so a test page made under the same label
  // receives the operations sent to file and deck charts.
  std::string window = "chart-11111111-2222-4333-8444-555555555555";
  ApiResult<FramePicture> picture = FramePicture{"\x89PNG frame", 1200, 700};
  std::function<void()> during_render;  // runs while the chart renders
  std::set<std::string> open;
  std::vector<std::string> opened, rendered, read, dirty, committed;
};

}  // namespace pelnor::api::handlers
