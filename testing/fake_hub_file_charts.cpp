#include "testing/fake_hub_file_charts.h"

#include <map>
#include <mutex>
#include <optional>

namespace pelnor::testing {

namespace {

using nlohmann::json;
using Reply = FakeAccountService::Reply;

struct Chart {
  std::string file_path;
  json written;
  std::optional<json> session;  // the editing session's document
  bool refuse_loads = false;
};

Reply ok(json details = nullptr) { return Reply(200, json{{"ok", true}, {"details", std::move(details)}}.dump()); }

}  // namespace

struct FakeHubFileCharts::State {
  mutable std::mutex mutex;
  std::map<std::string, Chart> charts;

  std::optional<Reply> handle(const FakeAccountService::Request& request) {
    std::lock_guard lock(mutex);
    if (request.method == "GET" && request.path == "/mcp/file/sessions") return sessions();
    if (request.method != "POST") return std::nullopt;
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    const std::string key = request.path == "/mcp/file/load" ? "chart_ref" : "window_label";
    const auto ref = body.find(key);
    if (ref == body.end() || !ref->is_string()) return std::nullopt;
    auto chart = charts.find(ref->get<std::string>());
    if (chart == charts.end()) return std::nullopt;
    Chart& c = chart->second;
    if (request.path == "/mcp/op") return operation(c, body);
    if (request.path == "/mcp/file/load") {
      if (c.refuse_loads) return Reply(500, "chart load refused", "text/plain");
      c.session = body.value("chart_data", json::object());
      return Reply(200, R"({"ok":true})");
    }
    if (request.path == "/mcp/close") {
      c.session.reset();
      return Reply(200, R"({"ok":true})");
    }
    return std::nullopt;
  }

  Reply operation(Chart& c, const json& body) {
    const std::string op = body.value("op", "");
    const json& document = c.session ? *c.session : c.written;
    if (op == "get_chart_data") return ok(json{{"chart_data", document}});
    if (op == "check_chart") return ok(json{{"ok", true}});
    const json args = body.value("args", json::object());
    if (args.is_object() && args.value("title", json()) == "fail") return Reply(500, op + " failed on this chart", "text/plain");
    json changed = document;
    changed["applied"].push_back(op);
    c.session = std::move(changed);
    return ok(json{{"ready", true}});
  }

  Reply sessions() const {
    json files = json::array(), decks = json::array();
    for (const auto& [ref, c] : charts) {
      if (!c.session) continue;
      json entry{{"chart_ref", ref}, {"file_path", c.file_path}, {"unwritten_changes", *c.session != c.written}};
      (ref.starts_with("gslides:") ? decks : files).push_back(std::move(entry));
    }
    return Reply(200, json{{"sessions", files}, {"google_slides", json{{"sessions", decks}}}}.dump());
  }
};

FakeHubFileCharts::FakeHubFileCharts(FakeAccountService& service) : state_(std::make_shared<State>()) {
  service.add_handler([state = state_](const FakeAccountService::Request& r) { return state->handle(r); });
}

void FakeHubFileCharts::add(const std::string& chart_ref, json document, std::string file_path) {
  std::lock_guard lock(state_->mutex);
  state_->charts[chart_ref] = Chart{std::move(file_path), std::move(document), std::nullopt, false};
}

void FakeHubFileCharts::edit_unwritten(const std::string& chart_ref, json document) {
  std::lock_guard lock(state_->mutex);
  state_->charts.at(chart_ref).session = std::move(document);
}

void FakeHubFileCharts::refuse_loads(const std::string& chart_ref) {
  std::lock_guard lock(state_->mutex);
  state_->charts.at(chart_ref).refuse_loads = true;
}

json FakeHubFileCharts::current(const std::string& chart_ref) const {
  std::lock_guard lock(state_->mutex);
  const Chart& c = state_->charts.at(chart_ref);
  return c.session ? *c.session : c.written;
}

bool FakeHubFileCharts::session_open(const std::string& chart_ref) const {
  std::lock_guard lock(state_->mutex);
  return state_->charts.at(chart_ref).session.has_value();
}

}  // namespace pelnor::testing
