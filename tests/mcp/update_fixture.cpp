/*
 * Answers the Hub's chart window requests from memory and turns the request log into short strings
 * that tests can compare. The constructor registers a handler with the fake service; the handler
 * and the setters share one state object and take its mutex, so a test can change answers between
 * requests. A window must first be made through create_async, since later requests are matched to
 * it by its label with the blanks trimmed. What "create" stores for a window is what
 * "get_chart_data" later turns into a table.
 */
#include "tests/mcp/update_fixture.h"

#include <map>
#include <mutex>
#include <set>

#include "app/http_client.h"
#include "base/text.h"

namespace pelnor::mcp::tools::test {

struct FakeChartPages::State {
  std::mutex mutex;
  int windows = 0;
  std::string next_label;
  std::string failing_op;
  // Closing a window removes its label from the open set but leaves its chart here.
  std::map<std::string, Json> specs;
  std::map<std::string, Json> replies;
  std::map<std::string, std::vector<std::string>> warnings;
  std::set<std::string> open;  // the windows made and not closed, as /mcp/windows lists them

  // Gives back nullopt for a request it does not recognise, including one for a label that
  // create_async never handed out.
  std::optional<Reply> handle(const testing::FakeAccountService::Request& r) {
    std::lock_guard lock(mutex);
    if (r.path == "/mcp/chart_templates/resolve") return Reply(200, R"({"ok":true})");
    if (r.path == "/mcp/wait_ready") return Reply(200, "{}");
    if (r.path == "/mcp/windows") {
      Json windows = Json::array();
      for (const std::string& label : open) windows.push_back(Json{{"window_label", label}});
      return Reply(200, Json{{"windows", std::move(windows)}}.dump());
    }
    // A body that does not parse becomes null, which the object check further down turns away.
    const Json body = base::json::parse(r.body).value_or(Json());
    if (r.path == "/mcp/create_async" && body.contains("show")) {
      // A label set by the test is used once and does not advance the counter: chart-1, then the
      // set label, then chart-2.
      std::string label = next_label.empty() ? "chart-" + std::to_string(++windows) : next_label;
      next_label.clear();
      specs[std::string(base::trim(label))] = Json::object();
      open.insert(std::string(base::trim(label)));
      // The label goes out with its blanks while the window is kept under the trimmed form, so " a
      // " is answered as " a " and found as "a".
      return Reply(200, Json{{"window_label", label}}.dump());
    }
    if (!body.is_object() || !body.contains("window_label") || !body["window_label"].is_string()) return std::nullopt;
    const std::string label(base::trim(body["window_label"].get<std::string>()));
    if (!specs.contains(label)) return std::nullopt;
    if (r.path == "/mcp/close") {
      open.erase(label);
      return Reply(200, R"({"ok":true})");
    }
    if (r.path != "/mcp/op") return std::nullopt;
    const std::string op = body.value("op", "");
    // Tested before "create" is applied, so a failed create leaves the window's earlier chart in
    // place.
    if (op == failing_op) return Reply(500, op + " failed", "text/plain");
    if (op == "create") specs[label] = body.value("args", Json::object());
    if (op == "get_chart_data") {
      // A reply set by the test wins over the table and is sent whole, without the ok and details
      // wrapping.
      if (auto it = replies.find(label); it != replies.end()) return Reply(200, it->second.dump());
      return Reply(200, Json{{"ok", true}, {"details", Json{{"chart_data", table_of(specs[label])}}}}.dump());
    }
    if (auto it = warnings.find(op); it != warnings.end())
      return Reply(200, Json{{"ok", true}, {"details", Json{{"ready", true}, {"warnings", it->second}}}}.dump());
    return Reply(200, R"({"ok":true,"details":{"ready":true}})");
  }
};

FakeChartPages::FakeChartPages(testing::FakeAccountService& service) : state_(std::make_shared<State>()) {
  // The handler holds its own share of the state, so the state stays alive for it even after this
  // object is gone.
  service.add_handler([state = state_](const testing::FakeAccountService::Request& r) { return state->handle(r); });
}

void FakeChartPages::data_reply(const std::string& label, Json reply) {
  // Labels are looked up trimmed, so the reply must be set under the trimmed label.
  std::lock_guard lock(state_->mutex);
  state_->replies[label] = std::move(reply);
}

void FakeChartPages::next_label(std::string label) {
  std::lock_guard lock(state_->mutex);
  state_->next_label = std::move(label);
}

void FakeChartPages::warn_on(std::string op, std::vector<std::string> warnings) {
  std::lock_guard lock(state_->mutex);
  state_->warnings[std::move(op)] = std::move(warnings);
}

void FakeChartPages::fail_op(std::string op) {
  std::lock_guard lock(state_->mutex);
  state_->failing_op = std::move(op);
}

Json FakeChartPages::table_of(const Json& spec) {
  Json categories = spec.value("categories", Json::array());
  Json series = spec.value("series", Json::array());
  if (spec.contains("recipe") && !spec.contains("categories")) {
    categories = Json::array({"Example A", "Example B"});
    series = Json::array({Json{{"name", "Example"}, {"values", Json::array({1, 2})}}});
  }
  Json header = Json::array({""});
  for (const Json& s : series) header.push_back(s.value("name", Json("")));
  Json rows = Json::array({header});
  for (std::size_t i = 0; i < categories.size(); ++i) {
    Json row = Json::array({categories[i]});
    for (const Json& s : series) {
      const Json values = s.value("values", Json::array());
      // The categories decide the number of rows. With categories A and B and the values [5], the
      // rows are [A, 5] and [B, null]; values beyond the last category are dropped.
      row.push_back(i < values.size() ? values[i] : Json(nullptr));
    }
    rows.push_back(std::move(row));
  }
  return Json{{"chartType", spec.value("type", Json("clusteredBar"))}, {"seriesData", std::move(rows)}};
}

std::string UpdateFixture::http_error(int status, std::string_view path, std::string_view body) {
  return "HTTP " + std::to_string(status) + " " + std::string(app::http_reason_phrase(status)) + " from " +
         std::string(path) + ": " + std::string(body);
}

std::vector<std::string> UpdateFixture::paths() const {
  std::vector<std::string> out;
  for (const auto& r : hub_.requests()) {
    if (r.path != "/mcp/port") out.push_back(r.method + " " + r.path);
  }
  return out;
}

std::vector<std::string> UpdateFixture::ops() const {
  std::vector<std::string> out;
  for (const Json& b : hub_.bodies_to("/mcp/op")) {
    // The label is shown as it was sent, not trimmed.
    out.push_back(b.value("op", "") + " " + b.value("window_label", ""));
  }
  return out;
}

}  // namespace pelnor::mcp::tools::test
