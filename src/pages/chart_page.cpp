#include "pages/chart_page.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <functional>
#include <string_view>

#include "app/hub_runtime.h"
#include "base/async.h"

#include "base/encode.h"
#include "base/log.h"
#include "base/num.h"
#include "base/text.h"
#include "pages/chart_checks.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/chart_marks.h"
#include "pages/chart_number_text.h"
#include "pages/json_fields.h"
#include "platform/shell/invoke.h"

namespace pelnor::pages {

namespace {

using base::json::Json;

constexpr std::string_view kLogTag = "chart-page";
// The largest export scale the page draws (the tools allow 1 to 8).
constexpr double kMaxScale = 8;

bool env_is(const char* name, std::string_view value) {
  const char* v = std::getenv(name);
  return v != nullptr && base::ascii_lower(base::trim(v)) == value;
}

// The page's own parts around the canvas: the editing panel beside it and the toolbar above.
constexpr std::uint32_t kPanelWidth = 280;
constexpr std::uint32_t kToolbarHeight = 28;

Json op_report(const std::string& request_id, const OpOutcome& outcome,
               std::optional<std::pair<std::uint32_t, std::uint32_t>> new_canvas) {
  Json report{{"requestId", request_id}, {"ok", outcome.ok}, {"details", outcome.details}};
  if (!outcome.ok) report["error"] = outcome.error;
  // A new canvas size asks the Hub for a window that fits it.
  if (outcome.ok && new_canvas) {
    report["resizeWidth"] = new_canvas->first + kPanelWidth;
    report["resizeHeight"] = new_canvas->second + kToolbarHeight;
  }
  return report;
}

// The document as the Hub and the tools see it: with the canvas it is drawn at, also when it
// keeps the default one, so that a preview keeps the chart's aspect.
Json with_canvas(const Json& document) {
  if (!document.is_object()) return document;
  Json out = document;
  const auto [w, h] = chart_document_canvas(document);
  out["canvas"] = Json{{"width", w}, {"height", h}};
  return out;
}

// get_chart_state's answer is kept under the size get_chart_layout's is: its lists of categories
// and of a structure's columns or points are filled up to it, and what they left out is said.
constexpr std::size_t kStateBytes = kLayoutReportBytes;
// What the answer leaves to the message around it and to the texts that say what was left out.
constexpr std::size_t kStateReserveBytes = 8 * 1024;

// The bytes an entry of a list `depth` levels deep takes in the answer as the tool writes it
// (indented, a line of its own) and sends it, each quote, backslash and line feed escaped once
// more where the text travels as a string of the message.
std::size_t state_entry_bytes(const Json& entry, std::size_t depth) {
  const std::string text = base::json::write(entry, base::json::Style::pretty);
  std::size_t bytes = text.size() + 3 + 2 * depth;  // the comma, the line feed and the indent before it
  for (char c : text) {
    if (c == '"' || c == '\\') ++bytes;
    else if (c == '\n') bytes += 1 + 2 * depth;
  }
  return bytes;
}
std::size_t state_bytes(const Json& value) { return state_entry_bytes(value, 0); }

// A list of the answer within `budget` bytes: the entries `first` marks (a bridge's totals and
// its closing), then the others in order up to the first that does not fit, listed in their
// order. Counts what it left out and where that begins.
struct StateList {
  Json items = Json::array();
  std::size_t bytes = 0, left_out = 0, left_out_from = 0;
};
StateList state_list(const std::vector<Json>& entries, const std::vector<bool>& first, std::size_t depth,
                     std::size_t budget) {
  StateList out;
  std::vector<bool> listed(entries.size());
  const auto fits = [&](std::size_t i) {
    const std::size_t size = state_entry_bytes(entries[i], depth);
    if (out.bytes + size > budget) return false;
    out.bytes += size;
    listed[i] = true;
    return true;
  };
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (i < first.size() && first[i]) (void)fits(i);
  bool full = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (listed[i] || (i < first.size() && first[i])) continue;
    if (!full && fits(i)) continue;
    if (!full) out.left_out_from = i;
    full = true;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (listed[i]) out.items.push_back(entries[i]);
    else ++out.left_out;
  }
  return out;
}

// The read operations, answered from the document and its drawing.
std::optional<OpOutcome> read_op(const Json& document, std::string_view op) {
  if (op != "get_chart_data" && op != "get_chart_state") { return std::nullopt; }
  OpOutcome o;
  if (op == "get_chart_data") {
    o.details["chart_data"] = with_canvas(document);
    return o;
  }
  const ChartRecord record = chart_record_of(document);
  const ChartTable& table = record.table;
  const Json canvas{{"width", record.canvas_width}, {"height", record.canvas_height}};
  const ModelChart built = chart_model_of(record);
  Json series = Json::array();
  for (const auto& s : table.series) series.push_back(Json{{"name", s.name}, {"values", s.values.size()}});
  Json state{{"chartType", document.value("chartType", Json(nullptr))},
             {"title", document.value("title", Json(nullptr))},
             {"canvas", canvas},
             {"series", std::move(series)},
             {"furniture", document.value("furniture", Json::object())},
             {"axes", document.value("axes", Json::object())},
             {"numberFormats", document.value("numberFormats", Json::object())},
             {"setup", document.value("setup", Json::object())}};
  if (built.note) state["drawnAs"] = *built.note;
  for (std::string_view key : {"annotations", "textBoxes"})
    if (const Json* list = base::json::member(document, key); list && list->is_array() && !list->empty())
      state[std::string(key)] = *list;
  // The structure of the drawing: its kind, the name of its list, the entries, and which of
  // them are listed first whatever the length.
  std::string kind, list_name, entry_name;
  std::vector<Json> entries;
  std::vector<bool> first;
  if (!built.chart.category_widths.empty()) {
    // Mekko columns: each category's share of the width, as drawn.
    kind = "mekko", list_name = "columns", entry_name = "columns";
    double total = 0;
    for (double w : built.chart.category_widths) total += w > 0 && std::isfinite(w) ? w : 0;
    for (std::size_t i = 0; i < built.chart.category_widths.size() && i < table.categories.size(); ++i) {
      const double w = built.chart.category_widths[i];
      entries.push_back(Json{{"category", table.categories[i]},
                             {"width", w},
                             {"share", total > 0 && w > 0 ? std::round(1000 * w / total) / 1000 : 0.0}});
    }
  }
  const std::string& type = record.type;
  if (type == "waterfall" && !built.chart.series.empty()) {
    // Each column as drawn: a step from the running total, or a total standing from zero.
    kind = "waterfall", list_name = "columns", entry_name = "steps";
    entries.clear();
    const auto& values = built.chart.series[0].values;
    std::vector<bool> total_at(values.size());
    for (std::size_t c : built.chart.subtotal_points)
      if (c < total_at.size()) total_at[c] = true;
    // The sums as their values read, without the noise of binary fractions (0.1 + 0.2).
    const auto said = [](double v) { return base::parse_f64(chart_value_said(v)).value_or(v); };
    double running = 0;
    for (std::size_t c = 0; c < values.size() && c < table.categories.size(); ++c) {
      const bool total = total_at[c];
      const double step = values[c].value_or(0.0);
      const double from = total ? 0.0 : running, to = total ? running : running + step;
      if (!total) running = to;
      entries.push_back(Json{{"category", table.categories[c]},
                             {"columnIndex", c},
                             {"drawnAs", total ? "total" : step < 0 ? "decrease" : "increase"},
                             {"from", said(from)},
                             {"to", said(to)}});
      // The totals and the closing column are listed however long the bridge.
      first.push_back(total || c + 1 == values.size() || c + 1 == table.categories.size());
    }
  }
  if ((type == "scatter" || type == "bubble") && table.series.size() >= 2) {
    kind = "scatter", list_name = "points", entry_name = "points";
    entries.clear();
    for (std::size_t i = 0; i < table.categories.size(); ++i) {
      Json p{{"label", table.categories[i]},
             {"x", table.series[0].values[i] ? Json(*table.series[0].values[i]) : Json(nullptr)},
             {"y", table.series[1].values[i] ? Json(*table.series[1].values[i]) : Json(nullptr)}};
      if (table.series.size() >= 3) p["size"] = table.series[2].values[i] ? Json(*table.series[2].values[i]) : Json(nullptr);
      entries.push_back(std::move(p));
    }
  }
  // The lists share what the rest leaves of the answer's size: the categories a quarter of it,
  // the structure the rest.
  const std::size_t fixed = state_bytes(state) + kStateReserveBytes;
  const std::size_t room = kStateBytes > fixed ? kStateBytes - fixed : 0;
  std::vector<Json> names(table.categories.begin(), table.categories.end());
  StateList categories = state_list(names, {}, 2, room / 4);
  std::vector<std::string> cut;
  if (categories.left_out > 0) {
    state["categoryCount"] = names.size();
    cut.push_back("lists the first " + std::to_string(categories.items.size()) + " of " +
                  std::to_string(names.size()) + " categories (categoryCount has their number)");
  }
  state["categories"] = std::move(categories.items);
  if (!kind.empty()) {
    StateList listed = state_list(entries, first, 4, room - categories.bytes);
    Json structure{{list_name, std::move(listed.items)}};
    if (listed.left_out > 0) {
      const std::string index = kind == "scatter" ? "index" : "columnIndex";
      const std::string from = std::to_string(listed.left_out_from);
      structure["leftOut"] = Json{{list_name, listed.left_out}, {kind == "scatter" ? "fromIndex" : "fromColumnIndex", listed.left_out_from}};
      cut.push_back("lists " + std::to_string(entries.size() - listed.left_out) + " of the " +
                    std::to_string(entries.size()) + " " + list_name + " of structure." + kind +
                    (kind == "waterfall" ? " (every total and the closing column, and the steps before it)"
                                         : " (those before it)") +
                    ": the " + std::to_string(listed.left_out) + " " + entry_name + " from " + index + " " + from +
                    " on are left out (structure." + kind + ".leftOut)");
    }
    state["structure"] = Json{{kind, std::move(structure)}};
  }
  if (!cut.empty()) {
    std::string text = "the answer is kept under " + std::to_string(kStateBytes / 1024) + " KB, so it ";
    for (std::size_t i = 0; i < cut.size(); ++i) text += (i ? "; " : "") + cut[i];
    state["summarised"] = text + "; get_chart_data has the whole table";
  }
  o.details = std::move(state);
  return o;
}

// The automatic labels of the annotations an operation lists, as the drawing shows them.
void label_annotations(Json& details, const ChartRecord& record, const DrawnChart& drawn) {
  Json* listed = details.is_object() && details.contains("annotations") ? &details["annotations"] : nullptr;
  if (!listed || !listed->is_array()) return;
  for (Json& entry : *listed) {
    const auto id = base::json::string_member(entry, "id");
    for (const ChartAnnotation& a : record.annotations)
      if (id && a.id == *id) entry["label"] = annotation_label(record, a, &drawn);
  }
}

// A job that drew this many boxes or pixels frees enough memory, spread over the heaps of the
// blocking pool's threads, that the page hands it back to the system once it answered.
constexpr std::size_t kLargeJobBoxes = 1500;
constexpr std::size_t kLargeJobPixels = 8'000'000;

// The free memory of every heap back to the system (glibc keeps the freed pages of each
// thread's heap otherwise, so that the Hub's resident memory stays at its peak).
base::Task<void> release_freed_memory(base::Runtime& runtime) {
  auto trimmed = runtime.run_blocking([] {
#if defined(__GLIBC__)
    return ::malloc_trim(0);
#else
    return 0;
#endif
  });
  (void)co_await std::move(trimmed);
}

// Runs `work` on the blocking pool and hands its answer to `done` (nothing when it failed).
base::Task<void> off_the_loop(base::Runtime& runtime, std::function<std::function<void()>()> work,
                              std::function<void(std::function<void()>)> done) {
  std::function<void()> answer;
  try {
    auto running = runtime.run_blocking(std::move(work));
    answer = co_await std::move(running);
  } catch (const std::exception& e) { base::log(kLogTag, std::string("a drawing failed: ") + e.what()); }
  done(std::move(answer));
}

// The text of a page command's failure (its error value is a JSON string as a rule).
std::string reply_text(const platform::Reply& reply) {
  if (auto value = base::json::parse(reply.json); value && value->is_string()) return value->get<std::string>();
  return reply.json;
}

// The chart's title for its window's title: its "title" text, nothing when it has none.
std::optional<std::string> title_of(const Json& document) {
  auto title = base::json::string_member(document, "title");
  if (!title || base::trim(*title).empty()) return std::nullopt;
  return title;
}

// Whether `value` has a member `key`, at any depth (the reader bounds the depth).
bool names_member(const Json& value, std::string_view key) {
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      if (name == key || names_member(member, key)) return true;
    }
  } else if (value.is_array()) {
    for (const auto& element : value) {
      if (names_member(element, key)) return true;
    }
  }
  return false;
}

}  // namespace

bool chart_page_wanted() { return !(env_is("HALVESTROM_EVAL", "1") && env_is("HALVESTROM_CHART_PAGE", "none")); }

class ChartPage::Observer final : public platform::PageObserver {
 public:
  explicit Observer(std::weak_ptr<ChartPage> page) : page_(std::move(page)) {}
  void on_event(const std::string& label, const std::string& event, const Json& payload) override {
    // The broadcasts every window gets (the hub status of every chart among them) are not the
    // page's: they are neither copied nor queued.
    if (!handler_for(event)) return;
    auto page = page_.lock();
    if (!page) return;
    // Taken up later on the loop's thread, never inside the emit that reached the page.
    page->app_.run_on_main_thread([weak = page_, label, event, payload] {
      if (auto p = weak.lock()) p->event(label, event, payload);
    });
  }
  void on_eval(const std::string&, const std::string&) override {}
  void on_loaded(const std::string& label, const platform::PageLoad&) override {
    if (auto p = page_.lock()) p->loaded(label);
  }
  void on_closed(const std::string& label) override {
    if (auto p = page_.lock()) p->closed(label);
  }

 private:
  std::weak_ptr<ChartPage> page_;
};

ChartPage::ChartPage(platform::AppHandle app) : app_(std::move(app)) {}

std::shared_ptr<ChartPage> ChartPage::attach(platform::AppHandle app) {
  std::shared_ptr<ChartPage> page(new ChartPage(std::move(app)));
  page->observer_id_ = page->app_.attach_page("chart-*", std::make_shared<Observer>(page));
  return page;
}

ChartPage::~ChartPage() { app_.detach_page(observer_id_); }

std::optional<ChartPage::Held> ChartPage::window(const std::string& label) const {
  std::lock_guard lock(mu_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return Held{it->second.document, it->second.unreadable, it->second.file_path};
}

void ChartPage::update(const std::string& label, const std::function<void(WindowChart&)>& change) {
  std::lock_guard lock(mu_);
  if (auto it = windows_.find(label); it != windows_.end()) change(it->second);
}

std::optional<Json> ChartPage::document_of(const std::string& label) const {
  auto held = window(label);
  if (!held) return std::nullopt;
  return held->document;
}

std::size_t ChartPage::cached_bytes() const {
  std::lock_guard lock(mu_);
  return last_drawing_ && last_drawing_->drawing ? last_drawing_->drawing->rgba.size() : 0;
}

void ChartPage::enqueue(const std::string& label, Work work) {
  {
    std::lock_guard lock(mu_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    it->second.queue.push_back(std::move(work));
    if (it->second.busy) return;
  }
  start_next(label);
}

void ChartPage::start_next(const std::string& label) {
  Work work;
  {
    std::lock_guard lock(mu_);
    auto it = windows_.find(label);
    if (it == windows_.end() || it->second.busy || it->second.queue.empty()) return;
    work = std::move(it->second.queue.front());
    it->second.queue.pop_front();
    it->second.busy = true;
  }
  std::weak_ptr<ChartPage> weak = weak_from_this();
  auto done = [weak, label](Answer answer) {
    if (auto p = weak.lock()) p->finished(label, std::move(answer));
  };
  try {
    base::Runtime& runtime = app::hub_runtime().async();
    runtime.spawn(off_the_loop(runtime, std::move(work), std::move(done)), "chart-page");
  } catch (const std::exception& e) {
    // Nothing runs the work: the window takes its next event when one comes.
    base::log(kLogTag, label + ": " + e.what());
    update(label, [](WindowChart& w) { w.busy = false; });
  }
}

// On the loop's thread: the answer, then the window's next piece of work; after a large job the
// memory it freed goes back to the system.
void ChartPage::finished(const std::string& label, Answer answer) {
  std::weak_ptr<ChartPage> weak = weak_from_this();
  app_.run_on_main_thread([weak, label, answer = std::move(answer)]() mutable {
    auto p = weak.lock();
    if (!p) return;
    if (answer) answer();
    answer = nullptr;  // the copies of the report it held
    p->update(label, [](WindowChart& w) { w.busy = false; });
    p->start_next(label);
    if (p->trim_wanted_.exchange(false)) {
      try {
        base::Runtime& runtime = app::hub_runtime().async();
        runtime.spawn(release_freed_memory(runtime), "chart-page");
      } catch (const std::exception& e) { base::log(kLogTag, std::string("no memory trim: ") + e.what()); }
    }
  });
}

void ChartPage::note_size(const Drawing& drawing) {
  if (drawing.layout.boxes.size() >= kLargeJobBoxes ||
      std::size_t{drawing.width} * drawing.height >= kLargeJobPixels)
    trim_wanted_ = true;
}

platform::Reply ChartPage::call(const std::string& label, std::string command, Json args) const {
  platform::InvokeRequest request;
  request.name = std::move(command);
  request.body = std::move(args);
  request.window_label = label;
  request.webview_label = label;
  return app_.page_call(std::move(request));
}

// The page boots at once: it takes its chart and reports ready before the window is handed
// back to the code that made it. Drawing waits for the first event that needs a picture.
void ChartPage::loaded(const std::string& label) {
  WindowChart chart;
  const platform::Reply boot = call(label, "get_window_boot", Json::object());
  if (boot.ok) {
    if (auto value = base::json::parse(boot.json); value && value->is_object()) {
      if (auto it = value->find("initialCd"); it != value->end() && !it->is_null()) {
        auto read = chart_document_read(*it);
        if (read) {
          chart.document = std::move(*read);
        } else {
          chart.unreadable = "the chart data of this window cannot be read: " + read.error();
          base::log(kLogTag, label + ": " + *chart.unreadable);
        }
      }
      chart.file_path = base::json::string_member(*value, "initialFilePath");
    }
  }
  Json document = chart.document;
  const std::optional<std::string> path = chart.file_path;
  {
    std::lock_guard lock(mu_);
    windows_[label] = std::move(chart);
  }
  if (!document.is_null()) {
    (void)call(label, "report_mcp_chart_data", Json{{"chartData", with_canvas(document)}});
    if (auto title = title_of(document)) {
      (void)call(label, "patch_window_state",
                 Json{{"filePath", path ? Json(*path) : Json(nullptr)}, {"isDirty", false}, {"title", *title}});
    }
  }
  (void)call(label, "report_mcp_chart_ready", Json{{"ready", true}});
}

void ChartPage::closed(const std::string& label) {
  std::lock_guard lock(mu_);
  windows_.erase(label);
  if (last_drawing_ && last_drawing_->label == label) last_drawing_.reset();
}

ChartPage::Handler ChartPage::handler_for(std::string_view name) {
  using Label = const std::string&;
  static constexpr std::pair<std::string_view, Handler> kHandlers[] = {
      {"halvestrom:mcp-op", [](ChartPage& p, Label l, const Json& a) { return p.run_op(l, a); }},
      {"halvestrom:mcp-export-png", [](ChartPage& p, Label l, const Json& a) { return p.export_png(l, a, false); }},
      {"halvestrom:mcp-save-png", [](ChartPage& p, Label l, const Json& a) { return p.export_png(l, a, true); }},
      {"halvestrom:mcp-export-svg", [](ChartPage& p, Label l, const Json& a) { return p.export_svg(l, a); }},
      {"halvestrom:mcp-apply-chart", [](ChartPage& p, Label l, const Json& a) { return p.apply_chart(l, a); }},
      {"halvestrom:request-save-before-close", [](ChartPage& p, Label l, const Json&) { return p.save_before_close(l); }},
  };
  for (const auto& [event, handler] : kHandlers) {
    if (event == name) return handler;
  }
  return nullptr;
}

void ChartPage::event(const std::string& label, const std::string& name, const Json& payload) {
  const Handler handler = handler_for(name);
  if (!handler) return;
  // The work runs on the pool with the page kept alive by its caller.
  enqueue(label, [weak = weak_from_this(), label, payload, handler]() -> Answer {
    auto p = weak.lock();
    if (!p) return {};
    return handler(*p, label, payload);
  });
}

void ChartPage::report_changed(const std::string& label, const Json& document,
                               const std::optional<std::string>& file_path) const {
  (void)call(label, "report_mcp_chart_data", Json{{"chartData", with_canvas(document)}});
  Json state{{"filePath", file_path ? Json(*file_path) : Json(nullptr)}, {"isDirty", true}};
  if (auto title = title_of(document)) state["title"] = *title;
  (void)call(label, "patch_window_state", std::move(state));
}

ChartPage::Answer ChartPage::run_op(const std::string& label, const Json& payload) {
  const std::string request_id = base::json::string_member(payload, "requestId").value_or("");
  const std::string op = base::json::string_member(payload, "op").value_or("");
  const Json args = payload.is_object() && payload.contains("args") ? payload.at("args") : Json::object();
  const auto held = window(label);
  if (!held) return {};
  Json document = held->document;
  const std::optional<std::string>& unreadable = held->unreadable;
  OpOutcome outcome;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> new_canvas;
  if (unreadable && op != "create" && op != "set_chart_data") {
    outcome = OpOutcome::failed(op + ": " + *unreadable);
  } else if (auto read = read_op(document, op)) {
    outcome = std::move(*read);
  } else if (op == "check_chart" || op == "get_chart_layout" || op == "explain_label_placement") {
    // Measured on the drawing of the canvas, the one the next export shows.
    if (!document.is_object()) {
      outcome = OpOutcome::failed(op + ": this window holds no chart yet (create it or set its chart data first)");
    } else {
      const ChartRecord record = chart_record_of(document);
      if (auto drawn = drawing_for(label, document, {}, &record); !drawn) {
        outcome = OpOutcome::fault(op + ": " + drawn.error());
      } else {
        note_size(**drawn);
        if (op == "check_chart") {
          outcome.details = chart_check_report(record, **drawn);
        } else if (op == "get_chart_layout") {
          outcome.details = chart_layout_report(record, **drawn, layout_request_of(args));
        } else if (auto request = label_request_of(args); !request) {
          outcome = OpOutcome::failed(op + ": " + request.error());
        } else if (auto labels = chart_label_report(record, **drawn, *request); labels) {
          outcome.details = std::move(*labels);
        } else {
          outcome = OpOutcome::failed(labels.error());
        }
      }
    }
  } else {
    Json working = document;
    const auto canvas_before = chart_document_canvas(document);
    outcome = chart_document_apply(working, op, args);
    if (outcome.ok && working.is_object() && working.contains("canvas") &&
        chart_document_canvas(working) != canvas_before) {
      new_canvas = chart_document_canvas(working);
    }
    if (outcome.ok && outcome.changed) {
      // The next drawing must succeed before the change counts.
      const ChartRecord record = chart_record_of(working);
      auto drawn = drawing_for(label, working, {}, &record);
      if (!drawn) {
        outcome = OpOutcome::fault(op + ": " + drawn.error());
      } else {
        const ModelChart built = chart_model_of(record);
        // A layout or an axis fit that the drawing could not keep says what it drew instead.
        std::optional<std::string> fit_note;
        if (op == "set_layout" || names_member(args, "overflowStrategy"))
          fit_note = category_label_fit_note(record, (*drawn)->layout);
        for (const std::optional<std::string>& note : {built.note, built.label_note, fit_note}) {
          if (!note) continue;
          Json& warnings = outcome.details["warnings"];
          if (!warnings.is_array()) warnings = Json::array();
          warnings.push_back(*note);
        }
        label_annotations(outcome.details, record, DrawnChart{built, (*drawn)->layout});
        document = std::move(working);
        update(label, [&](WindowChart& w) {
          w.document = document;
          w.unreadable.reset();
        });
      }
    }
  }
  if (!outcome.ok) base::log(kLogTag, label + ": " + outcome.error);
  const bool changed = outcome.ok && outcome.changed;
  Json report = op_report(request_id, outcome, new_canvas);
  return [this, label, changed, document = std::move(document), path = held->file_path, report = std::move(report)] {
    if (changed) report_changed(label, document, path);
    (void)call(label, "report_mcp_op_result", report);
  };
}

base::Result<std::shared_ptr<const Drawing>> ChartPage::drawing_for(const std::string& label, const Json& document,
                                                                    const DrawRequest& request,
                                                                    const ChartRecord* record) {
  {
    std::lock_guard lock(mu_);
    if (last_drawing_ && last_drawing_->label == label && last_drawing_->request == request &&
        last_drawing_->document == document) {
      return last_drawing_->drawing;
    }
  }
  auto drawing = std::make_shared<const Drawing>(
      BASE_TRY(record ? chart_draw(*record, request) : chart_draw(document, request)));
  note_size(*drawing);
  // Only a drawing of the canvas itself is kept: an export at a larger scale is dropped once sent.
  if (drawing->width == drawing->canvas_width && drawing->height == drawing->canvas_height) {
    std::lock_guard lock(mu_);
    if (windows_.contains(label)) last_drawing_ = LastDrawing{label, document, request, drawing};
  }
  return drawing;
}

namespace {

// The drawing an export asks for: its scale, its canvas for this drawing and its background.
DrawRequest export_request(const Json& payload) {
  DrawRequest request;
  request.scale = base::clamp_f64(json_field_number(payload, "scaleFactor").value_or(1.0), 0.1, kMaxScale);
  if (payload.is_object()) {
    if (auto it = payload.find("dimensions"); it != payload.end() && it->is_object()) {
      auto w = json_field_number(*it, "width");
      auto h = json_field_number(*it, "height");
      if (w && h && *w >= 1 && *h >= 1) {
        request.width = static_cast<std::uint32_t>(std::min<double>(*w, kMaxCanvasSide));
        request.height = static_cast<std::uint32_t>(std::min<double>(*h, kMaxCanvasSide));
      }
    }
  }
  request.background = base::json::string_member(payload, "backgroundColor");
  return request;
}

}  // namespace

base::Result<std::string> ChartPage::picture_base64(const std::string& label, const Json& document,
                                                    const Json& payload, std::uint32_t* width, std::uint32_t* height) {
  if (!document.is_object()) return base::fail("this window holds no chart");
  std::shared_ptr<const Drawing> drawing = BASE_TRY(drawing_for(label, document, export_request(payload)));
  *width = drawing->width;
  *height = drawing->height;
  std::string png = BASE_TRY(chart_picture_png(*drawing, with_canvas(document)));
  drawing.reset();
  return base::base64_encode(png);
}

ChartPage::Answer ChartPage::export_png(const std::string& label, const Json& payload, bool save) {
  const std::string request_id = base::json::string_member(payload, "requestId").value_or("");
  const auto held = window(label);
  if (!held) return {};
  const auto [cw, ch] = chart_document_canvas(held->document);
  // A picture past the largest drawn is refused before any of it is drawn.
  if (held->document.is_object()) {
    if (auto why = chart_draw_too_large(cw, ch, export_request(payload))) {
      base::log(kLogTag, label + ": png export refused: " + *why);
      return [this, label, request_id, why = std::move(*why)] {
        (void)call(label, "report_mcp_export_result", Json{{"requestId", request_id}, {"refused", why}});
      };
    }
  }
  std::uint32_t width = 0, height = 0;
  auto picture = picture_base64(label, held->document, payload, &width, &height);
  if (!picture) {
    base::log(kLogTag, label + ": png export failed: " + picture.error());
    return [this, label, request_id, why = picture.error()] {
      (void)call(label, "report_mcp_export_result", Json{{"requestId", request_id}, {"error", why}});
    };
  }
  Json args{{"pngBase64", std::move(*picture)}};
  if (auto path = base::json::string_member(payload, "filePath")) args["filePath"] = *path;
  return [this, label, request_id, save, width, height, cw, ch, args = std::move(args)]() mutable {
    Json report{{"requestId", request_id}};
    const platform::Reply written = call(label, save ? "save_chart" : "export_chart_png", std::move(args));
    std::optional<std::string> at;
    if (written.ok) {
      if (auto value = base::json::parse(written.json); value && value->is_string()) at = value->get<std::string>();
    } else {
      base::log(kLogTag, label + ": png export failed: " + written.json);
      report["error"] = "the picture could not be written: " + reply_text(written);
    }
    if (at) {
      report["pngPath"] = *at;
      report["width"] = width;
      report["height"] = height;
      report["canvasWidth"] = cw;
      report["canvasHeight"] = ch;
      if (save) {
        update(label, [&](WindowChart& w) { w.file_path = *at; });
        (void)call(label, "patch_window_state", Json{{"filePath", *at}, {"isDirty", false}});
      }
    }
    (void)call(label, "report_mcp_export_result", std::move(report));
  };
}

// The same drawing as the PNG, written as SVG through the export_chart_svg page command.
ChartPage::Answer ChartPage::export_svg(const std::string& label, const Json& payload) {
  const std::string request_id = base::json::string_member(payload, "requestId").value_or("");
  const auto held = window(label);
  if (!held) return {};
  base::Result<std::string> svg = held->document.is_object()
                                      ? chart_draw_svg(held->document, {})
                                      : base::Result<std::string>(base::fail("this window holds no chart"));
  if (!svg) {
    base::log(kLogTag, label + ": svg export failed: " + svg.error());
    return [this, label, request_id, why = svg.error()] {
      (void)call(label, "report_mcp_export_result", Json{{"requestId", request_id}, {"error", why}});
    };
  }
  Json args{{"svgData", std::move(*svg)}};
  if (auto path = base::json::string_member(payload, "filePath")) args["filePath"] = *path;
  const auto [cw, ch] = chart_document_canvas(held->document);
  return [this, label, request_id, cw, ch, args = std::move(args)]() mutable {
    Json report{{"requestId", request_id}};
    const platform::Reply written = call(label, "export_chart_svg", std::move(args));
    std::optional<std::string> at;
    if (written.ok) {
      if (auto value = base::json::parse(written.json); value && value->is_string()) at = value->get<std::string>();
    }
    if (at) {
      report["pngPath"] = *at;
      report["width"] = cw;
      report["height"] = ch;
      report["canvasWidth"] = cw;
      report["canvasHeight"] = ch;
    } else {
      report["error"] = "the SVG file could not be written: " + reply_text(written);
    }
    (void)call(label, "report_mcp_export_result", std::move(report));
  };
}

ChartPage::Answer ChartPage::apply_chart(const std::string& label, const Json& payload) {
  const std::string request_id = base::json::string_member(payload, "requestId").value_or("");
  const auto held = window(label);
  if (!held) return {};
  Json document = held->document;
  bool changed = false;
  std::optional<std::string> refused;
  if (payload.is_object()) {
    if (auto data = payload.find("chartData"); data != payload.end() && !data->is_null()) {
      auto read = chart_document_read(*data);
      if (read) {
        document = std::move(*read);
        changed = true;
      } else {
        refused = "chart data refused: " + read.error();
      }
    }
    if (auto patch = payload.find("chartPatch"); patch != payload.end() && patch->is_object() && document.is_object()) {
      Json patched = document;
      patched.merge_patch(*patch);
      if (auto read = chart_document_read(patched)) {
        document = std::move(*read);
        changed = true;
      } else {
        refused = "chart patch refused: " + read.error();
      }
    }
  }
  if (changed) {
    if (auto drawn = drawing_for(label, document, {}); !drawn) {
      refused = drawn.error();
      changed = false;
      document = held->document;
    } else {
      update(label, [&](WindowChart& w) { w.document = document; });
    }
  }
  if (refused) base::log(kLogTag, label + ": " + *refused);
  return [this, label, request_id, changed, refused, document = std::move(document), path = held->file_path] {
    if (changed) {
      report_changed(label, document, path);
    } else if (refused) {
      // The Hub stored what it sent: the page tells it what the window still holds.
      (void)call(label, "report_mcp_chart_data", Json{{"chartData", with_canvas(document)}});
    }
    // Whether the data was taken, for the Hub's answer to the caller that sent it.
    Json word{{"requestId", request_id}, {"ok", !refused.has_value()}};
    if (refused) word["error"] = *refused;
    (void)call(label, "report_mcp_op_result", std::move(word));
    // The Hub marked the window not ready when it sent the chart; the page is ready again.
    (void)call(label, "report_mcp_chart_ready", Json{{"ready", true}});
  };
}

ChartPage::Answer ChartPage::save_before_close(const std::string& label) {
  const auto held = window(label);
  if (!held) return {};
  std::uint32_t width = 0, height = 0;
  auto picture = picture_base64(label, held->document, Json::object(), &width, &height);
  std::optional<Json> args;
  if (picture) {
    args = Json{{"pngBase64", std::move(*picture)}};
    if (held->file_path) (*args)["filePath"] = *held->file_path;
  }
  return [this, label, args = std::move(args)]() mutable {
    bool saved = false;
    if (args) {
      const platform::Reply written = call(label, "save_chart", std::move(*args));
      if (written.ok) {
        auto value = base::json::parse(written.json);
        saved = value && value->is_string();
      }
    }
    (void)call(label, "report_close_save_result", Json{{"saved", saved}});
  };
}

}  // namespace pelnor::pages
