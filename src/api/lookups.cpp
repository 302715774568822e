/*
 * Answers three small questions for handlers, two from their arguments alone and one from the
 * shared application state under its lock.
 */
#include "api/lookups.h"

#include <array>
#include <string>

#include "windows/app_state.h"

namespace pelnor::api {

bool mcp_op_result_skipped(const std::optional<base::json::Json>& result) {
  if (!result || !result->is_object()) return false;
  const auto it = result->find("skipped");
  // The type is tested first because get<bool> throws on other types; a "skipped" of 1 or "true"
  // therefore counts as false.
  return it != result->end() && it->is_boolean() && it->get<bool>();
}

bool mcp_op_is_read_only(std::string_view op) {
  static constexpr std::array<std::string_view, 5> kReadOnly = {
      "check_chart", "get_chart_data", "get_chart_state", "get_chart_layout", "explain_label_placement"};
  for (std::string_view name : kReadOnly) {
    if (name == op) return true;
  }
  return false;
}

std::uint64_t chart_window_ready_count(const platform::AppHandle& app, std::string_view label) {
  auto state = windows::app_state(app);
  auto counts = state->mcp_ready_counts.lock();
  if (!counts) return 0;
  // Unlike operator[], find adds no entry for an unknown label.
  const auto it = (*counts)->find(std::string(label));
  return it == (*counts)->end() ? 0 : it->second;
}

}  // namespace pelnor::api
