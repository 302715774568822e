#include "pages/chart_page.h"

#include <cstdlib>
#include <functional>

#include "base/encode.h"
#include "base/log.h"
#include "base/num.h"
#include "base/text.h"
#include "pages/chart_document.h"
#include "pages/chart_drawing.h"
#include "pages/json_fields.h"
#include "platform/shell/invoke.h"
#include "platform/shell/script.h"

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

// The read operations, answered from the document and its drawing.
std::optional<OpOutcome> read_op(const Json& document, std::string_view op) {
  if (op != "get_chart_data" && op != "get_chart_state" && op != "get_chart_layout" && op != "check_chart") {
    return std::nullopt;
  }
  OpOutcome o;
  if (op == "get_chart_data") {
    o.details["chart_data"] = document;
    return o;
  }
  const ChartTable table = chart_table_of(document);
  const auto [w, h] = chart_document_canvas(document);
  const Json canvas{{"width", w}, {"height", h}};
  if (op == "check_chart") {
    std::size_t values = 0;
    for (const auto& s : table.series)
      for (const auto& v : s.values) values += v.has_value();
    const bool empty = !document.is_object() || values == 0;
    o.details = Json{{"ok", !empty},
                     {"counts", {{"clipped", 0}, {"collisions", 0}, {"unreadable", 0}, {"degenerate", empty ? 1 : 0}}},
                     {"checked", "data and canvas; " + std::string(kPageName) + " does not measure text placement"}};
    return o;
  }
  const ModelChart built = chart_model_of(document);
  if (op == "get_chart_layout") {
    o.details = Json{{"canvas", canvas},
                     {"title", built.chart.title.has_value()},
                     {"legend", built.chart.legend_position ? Json(*built.chart.legend_position) : Json(nullptr)},
                     {"dataLabels", built.chart.data_labels}};
    return o;
  }
  Json series = Json::array();
  for (const auto& s : table.series) series.push_back(Json{{"name", s.name}, {"values", s.values.size()}});
  Json state{{"chartType", document.value("chartType", Json(nullptr))},
             {"title", document.value("title", Json(nullptr))},
             {"canvas", canvas},
             {"categories", table.categories},
             {"series", std::move(series)},
             {"furniture", document.value("furniture", Json::object())},
             {"axes", document.value("axes", Json::object())},
             {"numberFormats", document.value("numberFormats", Json::object())},
             {"setup", document.value("setup", Json::object())}};
  if (built.note) state["drawnAs"] = *built.note;
  const std::string type = document.value("chartType", std::string());
  if ((type == "scatter" || type == "bubble") && table.series.size() >= 2) {
    Json points = Json::array();
    for (std::size_t i = 0; i < table.categories.size(); ++i) {
      Json p{{"label", table.categories[i]},
             {"x", table.series[0].values[i] ? Json(*table.series[0].values[i]) : Json(nullptr)},
             {"y", table.series[1].values[i] ? Json(*table.series[1].values[i]) : Json(nullptr)}};
      if (table.series.size() >= 3) p["size"] = table.series[2].values[i] ? Json(*table.series[2].values[i]) : Json(nullptr);
      points.push_back(std::move(p));
    }
    state["structure"] = Json{{"scatter", {{"points", std::move(points)}}}};
  }
  o.details = std::move(state);
  return o;
}

}  // namespace

bool chart_page_wanted() { return !(env_is("HALVESTROM_EVAL", "1") && env_is("HALVESTROM_CHART_PAGE", "none")); }

class ChartPage::Observer final : public platform::PageObserver {
 public:
  explicit Observer(std::weak_ptr<ChartPage> page) : page_(std::move(page)) {}
  void on_event(const std::string& label, const std::string& event, const Json& payload) override {
    auto page = page_.lock();
    if (!page) return;
    // Answered later on the loop's thread, never inside the emit that reached the page.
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
  page->observer_id_ = platform::ShellScript(page->app_).observe("chart-*", std::make_shared<Observer>(page));
  return page;
}

ChartPage::~ChartPage() { platform::ShellScript(app_).unobserve(observer_id_); }

std::optional<ChartPage::WindowChart> ChartPage::window(const std::string& label) const {
  std::lock_guard lock(mu_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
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

platform::Reply ChartPage::call(const std::string& label, std::string command, Json args) const {
  platform::InvokeRequest request;
  request.name = std::move(command);
  request.body = std::move(args);
  request.window_label = label;
  request.webview_label = label;
  return platform::ShellScript(app_).invoke_wait(std::move(request));
}

// The page boots at once: it takes its chart, draws it and reports ready before the window is
// handed back to the code that made it.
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
  {
    std::lock_guard lock(mu_);
    windows_[label] = std::move(chart);
  }
  if (!document.is_null()) {
    if (auto drawn = drawing_for(label, document, {}); !drawn) base::log(kLogTag, label + ": " + drawn.error());
    (void)call(label, "report_mcp_chart_data", Json{{"chartData", document}});
  }
  (void)call(label, "report_mcp_chart_ready", Json{{"ready", true}});
}

void ChartPage::closed(const std::string& label) {
  std::lock_guard lock(mu_);
  windows_.erase(label);
  if (last_drawing_ && last_drawing_->label == label) last_drawing_.reset();
}

void ChartPage::event(const std::string& label, const std::string& name, const Json& payload) {
  if (name == "halvestrom:mcp-op") return run_op(label, payload);
  if (name == "halvestrom:mcp-export-png") return export_png(label, payload, false);
  if (name == "halvestrom:mcp-save-png") return export_png(label, payload, true);
  if (name == "halvestrom:mcp-export-svg") return export_svg(label, payload);
  if (name == "halvestrom:mcp-apply-chart") return apply_chart(label, payload);
  if (name == "halvestrom:request-save-before-close") return save_before_close(label);
}

void ChartPage::report_changed(const std::string& label, const Json& document) {
  (void)call(label, "report_mcp_chart_data", Json{{"chartData", document}});
  const auto held = window(label);
  const std::optional<std::string> path = held ? held->file_path : std::nullopt;
  (void)call(label, "patch_window_state", Json{{"filePath", path ? Json(*path) : Json(nullptr)}, {"isDirty", true}});
}

void ChartPage::run_op(const std::string& label, const Json& payload) {
  const std::string request_id = base::json::string_member(payload, "requestId").value_or("");
  const std::string op = base::json::string_member(payload, "op").value_or("");
  const Json args = payload.is_object() && payload.contains("args") ? payload.at("args") : Json::object();
  const auto held = window(label);
  if (!held) return;
  Json document = held->document;
  const std::optional<std::string>& unreadable = held->unreadable;
  OpOutcome outcome;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> new_canvas;
  if (unreadable && op != "create" && op != "set_chart_data") {
    outcome = OpOutcome::failed(op + ": " + *unreadable);
  } else if (auto read = read_op(document, op)) {
    outcome = std::move(*read);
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
      auto drawn = drawing_for(label, working, {});
      if (!drawn) {
        outcome = OpOutcome::failed(op + ": " + drawn.error());
      } else {
        if (auto note = chart_model_of(working).note) {
          Json& warnings = outcome.details["warnings"];
          if (!warnings.is_array()) warnings = Json::array();
          warnings.push_back(*note);
        }
        document = std::move(working);
        update(label, [&](WindowChart& w) {
          w.document = document;
          w.unreadable.reset();
        });
      }
    }
    if (outcome.ok && outcome.changed) report_changed(label, document);
  }
  if (!outcome.ok) base::log(kLogTag, label + ": " + outcome.error);
  (void)call(label, "report_mcp_op_result", op_report(request_id, outcome, new_canvas));
}

base::Result<Drawing> ChartPage::drawing_for(const std::string& label, const Json& document,
                                             const DrawRequest& request) {
  {
    std::lock_guard lock(mu_);
    if (last_drawing_ && last_drawing_->label == label && last_drawing_->request == request &&
        last_drawing_->document == document) {
      return last_drawing_->drawing;
    }
  }
  Drawing drawing = BASE_TRY(chart_draw(document, request));
  std::lock_guard lock(mu_);
  last_drawing_ = LastDrawing{label, document, request, drawing};
  return drawing;
}

base::Result<std::string> ChartPage::picture_base64(const std::string& label, const Json& document,
                                                    const Json& payload, std::uint32_t* width, std::uint32_t* height) {
  if (!document.is_object()) return base::fail("this window holds no chart");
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
  const Drawing drawing = BASE_TRY(drawing_for(label, document, request));
  *width = drawing.width;
  *height = drawing.height;
  return base::base64_encode(BASE_TRY(chart_picture_png(drawing, document)));
}

void ChartPage::export_png(const std::string& label, const Json& payload, bool save) {
  const std::string request_id = base::json::string_member(payload, "requestId").value_or("");
  const auto held = window(label);
  if (!held) return;
  const Json& document = held->document;
  Json report{{"requestId", request_id}};
  std::uint32_t width = 0, height = 0;
  auto picture = picture_base64(label, document, payload, &width, &height);
  if (!picture) {
    base::log(kLogTag, label + ": png export failed: " + picture.error());
    (void)call(label, "report_mcp_export_result", std::move(report));
    return;
  }
  const auto path = base::json::string_member(payload, "filePath");
  Json args{{"pngBase64", std::move(*picture)}};
  if (path) args["filePath"] = *path;
  const platform::Reply written = call(label, save ? "save_chart" : "export_chart_png", std::move(args));
  std::optional<std::string> at;
  if (written.ok) {
    if (auto value = base::json::parse(written.json); value && value->is_string()) at = value->get<std::string>();
  } else {
    base::log(kLogTag, label + ": png export failed: " + written.json);
  }
  if (at) {
    const auto [cw, ch] = chart_document_canvas(document);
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
}

// The renderer's canvas draws pixels only: an SVG export is answered without a file, which the
// Hub reports as a failed export.
void ChartPage::export_svg(const std::string& label, const Json& payload) {
  base::log(kLogTag, label + ": svg export refused: " + std::string(kPageName) + " exports PNG pictures only");
  (void)call(label, "report_mcp_export_result",
             Json{{"requestId", base::json::string_member(payload, "requestId").value_or("")}});
}

void ChartPage::apply_chart(const std::string& label, const Json& payload) {
  const auto held = window(label);
  if (!held) return;
  Json document = held->document;
  bool changed = false;
  if (payload.is_object()) {
    if (auto data = payload.find("chartData"); data != payload.end() && !data->is_null()) {
      auto read = chart_document_read(*data);
      if (read) {
        document = std::move(*read);
        changed = true;
      } else {
        base::log(kLogTag, label + ": chart data refused: " + read.error());
      }
    }
    if (auto patch = payload.find("chartPatch"); patch != payload.end() && patch->is_object() && document.is_object()) {
      Json patched = document;
      patched.merge_patch(*patch);
      if (auto read = chart_document_read(patched)) {
        document = std::move(*read);
        changed = true;
      } else {
        base::log(kLogTag, label + ": chart patch refused: " + read.error());
      }
    }
  }
  if (changed) {
    if (auto drawn = drawing_for(label, document, {}); !drawn) base::log(kLogTag, label + ": " + drawn.error());
    update(label, [&](WindowChart& w) { w.document = document; });
    report_changed(label, document);
  }
  // The Hub marked the window not ready when it sent the chart; the page is ready again.
  (void)call(label, "report_mcp_chart_ready", Json{{"ready", true}});
}

void ChartPage::save_before_close(const std::string& label) {
  const auto held = window(label);
  if (!held) return;
  const Json& document = held->document;
  const std::optional<std::string>& path = held->file_path;
  bool saved = false;
  std::uint32_t width = 0, height = 0;
  if (auto picture = picture_base64(label, document, Json::object(), &width, &height)) {
    Json args{{"pngBase64", std::move(*picture)}};
    if (path) args["filePath"] = *path;
    const platform::Reply written = call(label, "save_chart", std::move(args));
    if (written.ok) {
      auto value = base::json::parse(written.json);
      saved = value && value->is_string();
    }
  }
  (void)call(label, "report_close_save_result", Json{{"saved", saved}});
}

}  // namespace pelnor::pages
