#pragma once
// The Hub's built-in page for chart windows ("chart-*" and "chart-file-*"), for builds whose
// shell runs no web pages. It behaves towards the Hub exactly as a chart window's web page does:
// it takes the window's boot payload through get_window_boot, holds one chart document per
// window, draws it with the slide library's chart renderer, reports ready once it holds its
// chart, and answers the window's events ("halvestrom:mcp-op", "halvestrom:mcp-export-png",
// "halvestrom:mcp-export-svg", "halvestrom:mcp-save-png", "halvestrom:mcp-apply-chart",
// "halvestrom:request-save-before-close") by calling the page commands a page calls. It never
// touches the Hub's state, so a real front-end can take its place without a change to the Hub.
//
// Threads: the page reaches the shell through the application's handle only. The work of an
// event (drawing, encoding) runs on the Hub runtime's blocking pool, never on the loop's thread;
// its answers (the page commands) are posted back to the loop. The events of one window are
// worked off one after the other, in the order they came; windows do not wait for each other.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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
  // Bytes of pixels the page keeps between events (tests and benches).
  std::size_t cached_bytes() const;

 private:
  class Observer;
  // The answer of a piece of work, given on the loop's thread.
  using Answer = std::function<void()>;
  using Work = std::function<Answer()>;
  struct WindowChart {
    base::json::Json document;  // null until the window has a chart
    std::optional<std::string> unreadable;  // why the boot chart was refused
    std::optional<std::string> file_path;
    std::deque<Work> queue;  // events not yet worked off
    bool busy = false;       // one piece of work is on its way
  };
  explicit ChartPage(platform::AppHandle app);
  // A copy of what the page holds for a window; nothing once it closed.
  struct Held {
    base::json::Json document;
    std::optional<std::string> unreadable;
    std::optional<std::string> file_path;
  };
  std::optional<Held> window(const std::string& label) const;
  void update(const std::string& label, const std::function<void(WindowChart&)>& change);

  // Queues the work of one event of a window; it runs once the window's earlier work answered.
  void enqueue(const std::string& label, Work work);
  void start_next(const std::string& label);
  void finished(const std::string& label, Answer answer);

  void loaded(const std::string& label);
  void closed(const std::string& label);
  void event(const std::string& label, const std::string& name, const base::json::Json& payload);
  // The work of an event the page answers; nothing for the others (broadcasts to every window).
  using Handler = Answer (*)(ChartPage&, const std::string& label, const base::json::Json& payload);
  static Handler handler_for(std::string_view name);
  Answer run_op(const std::string& label, const base::json::Json& payload);
  Answer export_png(const std::string& label, const base::json::Json& payload, bool save);
  Answer export_svg(const std::string& label, const base::json::Json& payload);
  Answer apply_chart(const std::string& label, const base::json::Json& payload);
  Answer save_before_close(const std::string& label);

  // The window's command, answered on the loop's thread.
  platform::Reply call(const std::string& label, std::string command, base::json::Json args) const;
  void report_changed(const std::string& label, const base::json::Json& document,
                      const std::optional<std::string>& file_path) const;
  // The picture of a document as base64 PNG text, or why it could not be drawn.
  base::Result<std::string> picture_base64(const std::string& label, const base::json::Json& document,
                                           const base::json::Json& payload, std::uint32_t* width,
                                           std::uint32_t* height);

  // The drawing of one window's document at its canvas size, kept for the export and the
  // checks that usually follow a change. Drawings of other sizes are never kept.
  struct LastDrawing {
    std::string label;
    base::json::Json document;
    DrawRequest request;
    std::shared_ptr<const Drawing> drawing;
  };
  // `record`, when given, is the document's record (read by the caller), drawn when no drawing is kept.
  base::Result<std::shared_ptr<const Drawing>> drawing_for(const std::string& label, const base::json::Json& document,
                                                           const DrawRequest& request,
                                                           const ChartRecord* record = nullptr);

  // Asks for the memory a large job freed to be handed back once it answered.
  void note_size(const Drawing& drawing);

  platform::AppHandle app_;
  std::atomic<bool> trim_wanted_{false};
  std::uint64_t observer_id_ = 0;
  mutable std::mutex mu_;
  std::map<std::string, WindowChart> windows_;
  std::optional<LastDrawing> last_drawing_;  // one for the whole page: a drawing is megabytes
};

// In evaluation mode HALVESTROM_CHART_PAGE=none leaves chart windows without the built-in page,
// for tests that give them a page of their own.
bool chart_page_wanted();

}  // namespace pelnor::pages
