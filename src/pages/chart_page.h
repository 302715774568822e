#pragma once
// The Hub's built-in page for chart windows ("chart-*" and "chart-file-*"), for builds whose
// shell runs no web pages. It behaves towards the Hub exactly as a chart window's web page does:
// it takes the window's boot payload through get_window_boot, holds one chart document per
// window, draws it with the slide library's chart renderer, reports ready once the first drawing
// is done, and answers the window's events ("halvestrom:mcp-op", "halvestrom:mcp-export-png",
// "halvestrom:mcp-export-svg", "halvestrom:mcp-save-png", "halvestrom:mcp-apply-chart",
// "halvestrom:request-save-before-close") by calling the page commands a page calls. It never
// touches the Hub's state, so a real front-end can take its place without a change to the Hub.
//
// Every answer is given on the loop's thread, after the native call that reached the page has
// returned (the load answers before the window is handed back, as a page that boots at once).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json.h"
#include "pages/chart_drawing.h"
#include "platform/shell/app.h"

namespace pelnor::pages {

class ChartPage : public std::enable_shared_from_this<ChartPage> {
 public:
  // Attaches the page to every chart window of `app` (made from now on), until destroyed.
  static std::shared_ptr<ChartPage> attach(platform::AppHandle app);
  ~ChartPage();
  ChartPage(const ChartPage&) = delete;
  ChartPage& operator=(const ChartPage&) = delete;

  // The document a window holds (tests and benches).
  std::optional<base::json::Json> document_of(const std::string& label) const;

 private:
  class Observer;
  struct WindowChart {
    base::json::Json document;  // null until the window has a chart
    std::optional<std::string> unreadable;  // why the boot chart was refused
    std::optional<std::string> file_path;
  };
  explicit ChartPage(platform::AppHandle app);
  // A copy of what the page holds for a window; nothing once it closed.
  std::optional<WindowChart> window(const std::string& label) const;
  void update(const std::string& label, const std::function<void(WindowChart&)>& change);

  void loaded(const std::string& label);
  void closed(const std::string& label);
  void event(const std::string& label, const std::string& name, const base::json::Json& payload);
  void run_op(const std::string& label, const base::json::Json& payload);
  void export_png(const std::string& label, const base::json::Json& payload, bool save);
  void export_svg(const std::string& label, const base::json::Json& payload);
  void apply_chart(const std::string& label, const base::json::Json& payload);
  void save_before_close(const std::string& label);

  // The window's command answered at once, on the loop's thread.
  platform::Reply call(const std::string& label, std::string command, base::json::Json args) const;
  void report_changed(const std::string& label, const base::json::Json& document);
  // The picture of the window's chart as base64 PNG text, or why it could not be drawn.
  base::Result<std::string> picture_base64(const std::string& label, const base::json::Json& document,
                                           const base::json::Json& payload, std::uint32_t* width,
                                           std::uint32_t* height);

  // The drawing of one window's document, kept for the export that usually follows a change.
  struct LastDrawing {
    std::string label;
    base::json::Json document;
    DrawRequest request;
    Drawing drawing;
  };
  base::Result<Drawing> drawing_for(const std::string& label, const base::json::Json& document,
                                    const DrawRequest& request);

  platform::AppHandle app_;
  std::uint64_t observer_id_ = 0;
  mutable std::mutex mu_;
  std::map<std::string, WindowChart> windows_;
  std::optional<LastDrawing> last_drawing_;  // one for the whole page: a drawing is megabytes
};

// In evaluation mode HALVESTROM_CHART_PAGE=none leaves chart windows without the built-in page,
// for tests that give them a page of their own.
bool chart_page_wanted();

}  // namespace pelnor::pages
