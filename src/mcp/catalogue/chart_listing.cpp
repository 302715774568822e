#include "mcp/catalogue/chart_listing.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/core.h>

#include "base/json.h"
#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"

namespace pelnor::mcp::catalogue {

namespace {

using base::json::Json;

using base::json::member;

// The first of two spellings that is present (null included).
const Json* member_either(const Json& object, std::string_view key, std::string_view other) {
  const Json* value = member(object, key);
  return value ? value : member(object, other);
}

using base::json::is_true;

// A string's characters as they are; any other value as compact JSON.
std::string value_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : base::json::write(value);
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

double number_or_zero(const Json* frame, std::string_view key) {
  const Json* value = frame ? member(*frame, key) : nullptr;
  return value && value->is_number() ? value->get<double>() : 0.0;
}

}  // namespace

std::string chart_ref_from_session(const Json& session) {
  std::string reference;
  if (const Json* ref = member_either(session, "chartRef", "chart_ref"); ref && ref->is_string()) {
    reference = ref->get<std::string>();
  } else {
    const Json* id = member_either(session, "sessionId", "session_id");
    reference = "ce:" + (id && id->is_string() ? id->get<std::string>() : std::string());
  }
  const bool pptx = reference.starts_with("pptx:");
  std::vector<std::string> lines = {
      "chart_ref: " + reference,
      pptx ? "surface: pptx" : "surface: ce",
      pptx ? "kind: pptx_session" : "kind: ce_session",
  };
  if (const Json* title = member(session, "title"); title && title->is_string() && !title->get_ref<const std::string&>().empty())
    lines.push_back("title: " + title->get<std::string>());
  constexpr std::array<std::array<std::string_view, 3>, 3> kIds = {{
      {"presentation_id", "presentationId", "presentation_id"},
      {"slide_id", "slideId", "slide_id"},
      {"tab_id", "tabId", "tab_id"},
  }};
  for (const auto& [label, camel, snake] : kIds) {
    if (const Json* value = member_either(session, camel, snake)) lines.push_back(fmt::format("{}: {}", label, value_text(*value)));
  }
  return join_lines(lines);
}

std::string chart_session_text(const Json& item) {
  const Json* ref = member(item, "chart_ref");
  std::vector<std::string> lines = {"chart_ref: " + (ref && !ref->is_null() ? value_text(*ref) : std::string())};
  for (const std::string_view key : {"slide", "name", "payload", "chart_type", "title", "description"}) {
    const Json* value = member(item, key);
    if (!value || value->is_null()) continue;
    std::string text = value_text(*value);
    if (!text.empty()) lines.push_back(fmt::format("{}: {}", key, text));
  }
  if (const Json* frame = member(item, "frame_px")) {
    lines.push_back(fmt::format("frame_px: {}x{} at ({}, {})",
                                base::format_f64_shortest_fixed(number_or_zero(frame, "width")),
                                base::format_f64_shortest_fixed(number_or_zero(frame, "height")),
                                base::format_f64_shortest_fixed(number_or_zero(frame, "x")),
                                base::format_f64_shortest_fixed(number_or_zero(frame, "y"))));
  }
  if (is_true(member(item, "editing")))
    lines.push_back(is_true(member(item, "unwritten_changes")) ? "editing: true (unwritten changes)" : "editing: true");
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kNotes = {{
      {"recover_from", " (pass as chart_data_path in update_presentation)"},
      {"open_in_chrome_editor", " (edit it there, or save and close it first)"},
      {"error", ""},
  }};
  for (const auto& [key, note] : kNotes) {
    const Json* value = member(item, key);
    if (value && !value->is_null()) lines.push_back(fmt::format("{}: {}{}", key, value_text(*value), note));
  }
  return join_lines(lines);
}

std::string chart_ref_kind_notes(const Json& session) {
  const Json* ref = member(session, "chart_ref");
  const std::string reference = ref && ref->is_string() ? ref->get<std::string>() : std::string();
  std::vector<std::string> lines = {
      "chart_ref: " + reference,
      reference.starts_with("gslides:") ? "surface: google_slides" : "surface: pptx_file",
      "kind: presentation_file_chart",
  };
  if (const Json* path = member(session, "file_path"); path && path->is_string())
    lines.push_back("file_path: " + base::escape_control_chars(path->get<std::string>()));
  if (is_true(member(session, "unwritten_changes")))
    lines.push_back("unwritten_changes: true (save_chart or update_presentation writes them)");
  return join_lines(lines);
}

std::vector<const Json*> sort_chart_windows(std::span<const Json> windows) {
  // Chart windows first, then the others; each group keeps the Hub's order.
  std::vector<const Json*> charts;
  std::vector<const Json*> others;
  for (const auto& window : windows) {
    const Json* label = member(window, "window_label");
    if (!label || !label->is_string()) continue;
    const auto& text = label->get_ref<const std::string&>();
    if (text.empty() || text.starts_with("popover-")) continue;
    (text.starts_with("chart-") ? charts : others).push_back(&window);
  }
  charts.insert(charts.end(), others.begin(), others.end());
  return charts;
}

Json editor_reply_result(const Json& reply) {
  std::vector<std::string> lines;
  const bool ok = is_true(member(reply, "ok"));
  const Json* head = member(reply, ok ? "text" : "error");
  if (head && head->is_string() && !head->get_ref<const std::string&>().empty()) {
    lines.push_back(head->get<std::string>());
  } else if (!ok) {
    lines.push_back("Failed.");
  }
  for (const std::string_view key : {"file_path", "kind", "status"}) {
    const Json* value = member(reply, key);
    if (value && value->is_string() && !value->get_ref<const std::string&>().empty())
      lines.push_back(fmt::format("{}: {}", key, value->get_ref<const std::string&>()));
  }
  Json content = Json::array();
  if (const Json* image = member(reply, "image_png"); image && image->is_string())
    content.push_back({{"type", "image"}, {"data", *image}, {"mimeType", "image/png"}});
  content.push_back({{"type", "text"}, {"text", join_lines(lines)}});
  return Json{{"content", std::move(content)}, {"isError", !ok}};
}

std::vector<uint64_t> tool_slides_changed_text(std::string_view report) {
  constexpr std::string_view kPrefix = "slides_changed: [";
  std::vector<uint64_t> slides;
  std::size_t start = 0;
  while (start <= report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string_view::npos) end = report.size();
    std::string_view line = report.substr(start, end - start);
    if (line.starts_with(kPrefix)) {
      std::string_view rest = line.substr(kPrefix.size());
      while (rest.ends_with(']')) rest.remove_suffix(1);
      std::size_t piece_start = 0;
      while (piece_start <= rest.size()) {
        std::size_t comma = rest.find(',', piece_start);
        if (comma == std::string_view::npos) comma = rest.size();
        std::string_view piece = base::trim(rest.substr(piece_start, comma - piece_start));
        if (piece.starts_with('+')) piece.remove_prefix(1);
        uint64_t n = 0;
        const bool digits = !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
          const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
          if (ec == std::errc() && ptr == piece.data() + piece.size()) slides.push_back(n);
        }
        piece_start = comma + 1;
      }
      return slides;
    }
    start = end + 1;
  }
  return slides;
}

}  // namespace pelnor::mcp::catalogue
