/*
 * Plays the renderer page from the native side: a shell observer forwards page loads and events to
 * a FakeChartPage, which answers by invoking commands under the window's label. A load fetches the
 * boot chart and reports ready synchronously, while answers to operations and exports are queued
 * on the loop's thread. The scripted settings, the chart held per window and the logs share one
 * mutex, which is released before any command is sent.
 */
#include "testing/shell/fake_chart_page.h"

#include <fstream>

#include "platform/shell/invoke.h"
#include "platform/shell/script.h"
#include "testing/png_chunks.h"

namespace pelnor::testing {
namespace {

using base::json::Json;

}  // namespace

// nullopt leaves the chart chunk out, but a JSON null is still a chart and is written as the text
// "null".
std::string fake_chart_png(const std::optional<Json>& chart) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  // The length is explicit because the literal holds NUL bytes, and the string would otherwise end
  // at the first one.
  out += png_chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
  if (chart) out += png_chunk("prIv", "\x01" + zlib_deflate(chart->dump()));
  // One row of one RGBA pixel: a filter byte of 0 and four zero channel bytes make 5.
  out += png_chunk("IDAT", zlib_deflate(std::string(5, '\0')));
  out += png_chunk("IEND", "");
  return out;
}

// Holds the page weakly. The shell is given this observer as a shared_ptr, so a strong pointer
// back could keep the page alive and its destructor, which unregisters the observer, from running.
// Once the page is gone, events are dropped.
class FakeChartPage::Observer final : public platform::PageObserver {
 public:
  explicit Observer(std::weak_ptr<FakeChartPage> page) : page_(std::move(page)) {}
  void on_event(const std::string& label, const std::string& event, const Json& payload) override {
    if (auto p = page_.lock()) p->event(label, event, payload);
  }
  void on_eval(const std::string&, const std::string&) override {}
  void on_loaded(const std::string& label, const platform::PageLoad&) override {
    if (auto p = page_.lock()) p->loaded(label);
  }

 private:
  std::weak_ptr<FakeChartPage> page_;
};

FakeChartPage::FakeChartPage(platform::AppHandle app) : app_(std::move(app)) {}

// Registration cannot happen in the constructor, since the observer needs a weak pointer to a page
// that a shared_ptr already owns.
std::shared_ptr<FakeChartPage> FakeChartPage::attach(platform::AppHandle app) {
  std::shared_ptr<FakeChartPage> page(new FakeChartPage(std::move(app)));
  page->observer_id_ =
      platform::ShellScript(page->app_).observe("chart-file-*", std::make_shared<Observer>(page));
  return page;
}

FakeChartPage::~FakeChartPage() {
  platform::ShellScript(app_).unobserve(observer_id_);
}

// Replaces an earlier answer for the same op and stays in force for every later request, not just
// the next one.
void FakeChartPage::answer_op(std::string op, OpAnswer answer) {
  std::lock_guard l(mu_);
  answers_[std::move(op)] = std::move(answer);
}
void FakeChartPage::never_ready(bool on) {
  std::lock_guard l(mu_);
  never_ready_ = on;
}
void FakeChartPage::export_elsewhere(std::optional<std::string> path) {
  std::lock_guard l(mu_);
  elsewhere_ = std::move(path);
}
void FakeChartPage::export_without_chart(bool on) {
  std::lock_guard l(mu_);
  without_chart_ = on;
}
void FakeChartPage::on_render(std::function<void()> hook) {
  std::lock_guard l(mu_);
  on_render_ = std::move(hook);
}
std::vector<std::string> FakeChartPage::windows_opened() const {
  std::lock_guard l(mu_);
  return opened_;
}
std::vector<std::string> FakeChartPage::ops_seen() const {
  std::lock_guard l(mu_);
  return ops_;
}
std::vector<FakeChartPage::Export> FakeChartPage::exports() const {
  std::lock_guard l(mu_);
  return exports_;
}
// nullopt means the label has no entry. A window that loaded without a boot chart has one, holding
// JSON null.
std::optional<Json> FakeChartPage::chart_of(const std::string& label) const {
  std::lock_guard l(mu_);
  auto it = charts_.find(label);
  if (it == charts_.end()) return std::nullopt;
  return it->second;
}

// Calls a command as the page of `label`, later on the loop's thread (never inside the native
// call that reached the page).
void FakeChartPage::invoke(const std::string& label, std::string command, Json args,
                           std::function<void(const Json&)> done) {
  platform::InvokeRequest request;
  request.name = command;
  request.body = std::move(args);
  request.window_label = label;
  request.webview_label = label;
  // A failed reply or one that does not parse never reaches done.
  request.responder = platform::Responder(command, [done = std::move(done)](platform::Reply reply) {
    if (!done || !reply.ok) return;
    if (auto value = base::json::parse(reply.json)) done(*value);
  });
  // The task captures a copy of the handle instead of this, so it can still run after the page is
  // destroyed.
  platform::AppHandle app = app_;
  app.run_on_main_thread([app, request = std::move(request)]() mutable { platform::ShellScript(app).invoke(std::move(request)); });
}

// The page takes its chart and reports ready before its window is handed back to the code that
// made it (the making thread waits for the loop to run both commands), so that no wait of the
// native side depends on how fast the test's loop turns.
void FakeChartPage::loaded(const std::string& label) {
  {
    std::lock_guard l(mu_);
    opened_.push_back(label);
  }
  const auto request = [&](std::string command, Json args) {
    platform::InvokeRequest r;
    r.name = std::move(command);
    r.body = std::move(args);
    r.window_label = label;
    r.webview_label = label;
    return platform::ShellScript(app_).invoke_wait(std::move(r));
  };
  const platform::Reply boot = request("get_window_boot", Json::object());
  // Stays null when the command fails, or when its reply is not an object with "initialCd".
  Json chart = nullptr;
  if (boot.ok) {
    if (auto value = base::json::parse(boot.json); value && value->is_object() && value->contains("initialCd")) {
      chart = value->at("initialCd");
    }
  }
  // never_ready holds back only the report; the window is still logged and its chart still stored.
  bool ready = false;
  {
    std::lock_guard l(mu_);
    charts_[label] = std::move(chart);
    ready = !never_ready_;
  }
  if (ready) (void)request("report_mcp_chart_ready", Json{{"ready", true}});
}

void FakeChartPage::event(const std::string& label, const std::string& name, const Json& payload) {
  if (name == "halvestrom:mcp-op") {
    const std::string op = payload.value("op", std::string());
    Json report{{"requestId", payload.value("requestId", std::string())}, {"ok", true}};
    {
      std::lock_guard l(mu_);
      // Logged before the silent check, so ops_seen also lists requests that get no answer.
      ops_.push_back(op);
      OpAnswer answer;
      if (auto it = answers_.find(op); it != answers_.end()) answer = it->second;
      if (answer.silent) return;
      // Creates a null entry for an unknown label. The reference is used only while the lock is
      // held.
      Json& chart = charts_[label];
      // merge_patch follows JSON Merge Patch: a null removes its key and arrays are replaced
      // whole. {"a": 1, "b": 2} edited with {"a": null, "c": 3} becomes {"b": 2, "c": 3}. If the
      // held chart is not an object, the edit changes nothing and still reports ok.
      if (answer.ok && op == "edit" && chart.is_object() && payload.contains("args") && payload.at("args").is_object()) {
        chart.merge_patch(payload.at("args"));
      }
      report["ok"] = answer.ok;
      if (answer.error) report["error"] = *answer.error;
      Json details = answer.details ? *answer.details : Json::object();
      // The chart goes out twice, inside details and at the top level. Scripted details or a
      // failing answer suppress both.
      if (op == "get_chart_data" && !answer.details && answer.ok) {
        details = Json{{"chart_data", chart}};
        report["chart_data"] = chart;
      }
      report["details"] = std::move(details);
    }
    invoke(label, "report_mcp_op_result", std::move(report));
    return;
  }
  if (name != "halvestrom:mcp-export-png") return;
  std::optional<Json> chart;
  std::optional<std::string> elsewhere;
  std::function<void()> hook;
  // Warm-up exports are recognised by their file name. They are logged, written and reported like
  // others; only the hook is skipped.
  const bool warm_up = payload.value("filePath", std::string()).find("halvestrom-warm-up-") != std::string::npos;
  {
    std::lock_guard l(mu_);
    exports_.push_back({label, payload});
    if (!without_chart_) chart = charts_[label];
    elsewhere = elsewhere_;
    if (!warm_up) hook = on_render_;
  }
  std::string path = elsewhere ? *elsewhere : payload.value("filePath", std::string());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // report is queued.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << fake_chart_png(chart);
  double scale = payload.contains("scaleFactor") && payload.at("scaleFactor").is_number() ? payload.at("scaleFactor").get<double>() : 1.0;
  // Requested dimensions win over the chart's canvas, and a missing side keeps its default.
  // Dimensions of {"width": 1000} at scale 2 report 2000 by 1440, though the PNG itself stays one
  // pixel.
  double w = 1280, h = 720;
  if (payload.contains("dimensions") && payload.at("dimensions").is_object()) {
    w = payload.at("dimensions").value("width", w);
    h = payload.at("dimensions").value("height", h);
  } else if (chart && chart->is_object() && chart->contains("canvas") && chart->at("canvas").is_object()) {
    w = chart->at("canvas").value("width", w);
    h = chart->at("canvas").value("height", h);
  }
  Json report{{"requestId", payload.value("requestId", std::string())},
              {"pngPath", path},
              {"width", static_cast<std::uint32_t>(std::lround(w * scale))},
              {"height", static_cast<std::uint32_t>(std::lround(h * scale))}};
  // Queued ahead of the report, and run without mu_ held, so the hook may call this page's
  // methods.
  if (hook) {
    platform::AppHandle app = app_;
    app.run_on_main_thread(std::move(hook));
  }
  invoke(label, "report_mcp_export_result", std::move(report));
}

}  // namespace pelnor::testing
