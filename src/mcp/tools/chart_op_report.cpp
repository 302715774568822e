/*
 * Turns the Hub's JSON reply to one chart operation into the text an assistant reads, plus a few
 * facts for code that sums up several operations. chart_op_report first asks chart_op_is_read
 * which shape applies: a listed reading operation gets its details written out as JSON, and other
 * operations get a report made of lines. The line helpers append to one shared vector, so the
 * order of their calls is the order of the report. The facts are filled from the same JSON
 * members, and details_lines is the step that adds the warnings to them.
 */
#include "mcp/tools/chart_op_report.h"

#include <unicode/uchar.h>

#include <array>

#include <fmt/format.h>

#include "app/chart_ref.h"
#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"
#include "base/text_join.h"
#include "mcp/tools/unsaved_note.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// An operation missing from this list is reported as an edit, with "status: applied" as its
// default, so a new reading operation has to be added here as well.
constexpr std::array<std::string_view, 5> kReadOps = {"check_chart", "get_chart_data", "get_chart_state",
                                                      "get_chart_layout", "explain_label_placement"};

using base::json::member;

// A JSON integer token in 0..2^64-1 (values built in code may hold it as a signed integer).
std::optional<std::uint64_t> non_negative_integer(const Json* v) {
  if (!v) return std::nullopt;
  // The unsigned form is tried first because a value above 2^63-1 does not fit the signed read
  // below. A -1 falls through both tests and gives nothing.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return std::nullopt;
}

// What line reading gives for a value: up to its first line feed, a carriage return before
// it dropped.
std::string first_line(std::string_view text) {
  // Without a line feed `end` is npos and substr keeps the whole text. "too wide\r\nsecond" gives
  // "too wide".
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

// Decides by Unicode general category whether a character can stand as itself inside quoted text.
// The plain space is let through first because it belongs to U_SPACE_SEPARATOR, which is refused
// below so that look-alikes such as the no-break space become visible escapes.
bool printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_SURROGATE:
      return false;
    default:
      return true;
  }
}

std::string hex_escape(char32_t c) { return fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c)); }

// Echoes the size that was asked for, read from the arguments and not from the reply. A "canvas"
// member takes precedence over "dimensions", and the two size lines appear together or not at all.
void requested_canvas_lines(const Json& args, std::vector<std::string>& lines) {
  const Json* canvas = args.is_object() && args.contains("canvas") ? member(args, "canvas") : member(args, "dimensions");
  if (canvas) {
    const auto width = non_negative_integer(member(*canvas, "width"));
    const auto height = non_negative_integer(member(*canvas, "height"));
    if (width && height) {
      lines.push_back("requested_canvas_width: " + std::to_string(*width));
      lines.push_back("requested_canvas_height: " + std::to_string(*height));
    }
  }
  if (auto preset = base::json::string_member(args, "aspectPreset")) lines.push_back("aspect_preset: " + *preset);
}

// Works on the top level of the reply, not on its details. The sizes need both numbers, while the
// resize note is written whether or not they are there.
void resized_lines(const Json& reply, std::vector<std::string>& lines) {
  const Json* resized = member(reply, "resized");
  if (!resized || resized->is_null()) return;
  const Json* w = member(*resized, "window_width");
  const Json* h = member(*resized, "window_height");
  if (w && h && w->is_number() && h->is_number()) {
    lines.push_back("window_width: " + base::format_f64_shortest_fixed(w->get<double>()));
    lines.push_back("window_height: " + base::format_f64_shortest_fixed(h->get<double>()));
    lines.push_back(
        "note: window is the canvas with the chart page's editing panel and toolbar around it (no window frame); "
        "call wait_for_chart_ready before export/size checks");
  }
  if (auto note = (resized ? base::json::string_member(*resized, "note") : std::nullopt))
    lines.push_back("resize_note: " + *note);
}

void text_box_lines(const Json& boxes, std::vector<std::string>& lines) {
  lines.push_back("text_boxes:");
  for (const Json& box : boxes) {
    auto id = base::json::string_member(box, "id");
    std::string line = "  - id=" + (id ? *id : std::string("?"));
    const Json* x = member(box, "leftXPercentage");
    const Json* y = member(box, "topYPercentage");
    if (x && y && x->is_number() && y->is_number()) {
      line += " @ (" + base::format_f64_fixed_exact(x->get<double>(), 3) + "," +
              base::format_f64_fixed_exact(y->get<double>(), 3) + ")";
    }
    auto text = base::json::string_member(box, "text");
    // Quoting turns a line feed in the box's text into \n, so the text cannot spill into a further
    // report line. A box without text shows as an empty pair of quotes.
    line += " text=" + chart_op_quote_text(text ? *text : std::string_view());
    lines.push_back(std::move(line));
  }
}

void annotation_lines(const Json& annotations, std::vector<std::string>& lines) {
  lines.push_back("annotations:");
  for (const Json& a : annotations) {
    auto id = base::json::string_member(a, "id");
    auto kind = base::json::string_member(a, "kind");
    std::string line = "  - id=" + (id ? *id : std::string("?")) + " kind=" + (kind ? *kind : std::string("?"));
    // The value is written as JSON, so a string keeps its quotes and can be told from a number.
    if (const Json* value = member(a, "value"); value && !value->is_null()) line += " value=" + base::json::write(*value);
    lines.push_back(std::move(line));
  }
}

// Writes a line for each known member of the details that is present and usable, then the details
// as a whole. It also fills facts.warnings, so it has to run before the facts are handed to the
// caller.
void details_lines(const Json& details, ChartOpFacts& facts, std::vector<std::string>& lines) {
  if (auto id = base::json::string_member(details, "id")) lines.push_back("id: " + *id);
  if (auto removed = base::json::string_member(details, "removed_id")) lines.push_back("removed_id: " + *removed);
  if (auto count = non_negative_integer(member(details, "count"))) lines.push_back("count: " + std::to_string(*count));
  // "cleared" comes as a flag or as a count: true gives "cleared: true", 3 gives "cleared: 3", and
  // false gives no line.
  if (const Json* cleared = member(details, "cleared")) {
    if (cleared->is_boolean() && cleared->get<bool>()) {
      lines.push_back("cleared: true");
    } else if (auto n = non_negative_integer(cleared)) {
      lines.push_back("cleared: " + std::to_string(*n));
    }
  }
  if (const Json* boxes = member(details, "text_boxes"); boxes && boxes->is_array()) text_box_lines(*boxes, lines);
  if (const Json* warnings = member(details, "warnings"); warnings && warnings->is_array()) {
    for (const Json& w : *warnings) {
      // The type test has to come first, since get_ref on a value that is not a string throws.
      if (!w.is_string() || w.get_ref<const std::string&>().empty()) continue;
      lines.push_back("warning: " + w.get<std::string>());
      // The report keeps the full warning, while the facts keep one line of it, because the step
      // summary prints each warning on a line of its own.
      facts.warnings.push_back(first_line(w.get_ref<const std::string&>()));
    }
  }
  if (const Json* annotations = member(details, "annotations"); annotations && annotations->is_array()) {
    annotation_lines(*annotations, lines);
  }
  // Written last and in full, so members that have no line of their own above still reach the
  // reader.
  lines.push_back("details_json: " + base::json::write(details));
}


}  // namespace

bool chart_op_is_read(std::string_view op) {
  for (std::string_view read : kReadOps) {
    if (read == op) return true;
  }
  return false;
}

std::string chart_op_quote_text(std::string_view text) {
  std::string out = "\"";
  base::for_each_scalar(text, [&](char32_t c) {
    switch (c) {
      case U'"': out += "\\\""; return;
      case U'\\': out += "\\\\"; return;
      case U'\t': out += "\\t"; return;
      case U'\r': out += "\\r"; return;
      case U'\n': out += "\\n"; return;
      case U'\0': out += "\\0"; return;
      default: break;
    }
    if (printable(c)) {
      base::append_utf8(out, c);
    } else {
      out += hex_escape(c);
    }
  });
  out += '"';
  return out;
}

ChartOpReply chart_op_report(std::string_view op, std::string_view chart_ref, const Json& args, const Json& reply) {
  const Json* details = member(reply, "details");
  // A JSON null counts as no details, so the code below needs to test only the pointer.
  if (details && details->is_null()) details = nullptr;
  if (chart_op_is_read(op)) {
    if (!details) {
      // A read without details has nothing to show, so it is an error and carries no facts.
      return {{std::string(op) + " returned no data (is the chart rendered? call wait_for_chart_ready).", true, {}},
              std::nullopt};
    }
    // A layout can run to hundreds of kilobytes: it is written without indentation.
    const auto style = op == "get_chart_layout" ? base::json::Style::compact : base::json::Style::pretty;
    return {{base::json::write(*details, style), false, {}}, ChartOpFacts{}};
  }
  ChartOpFacts facts;
  // "skipped" wins over "not_applied". A not_applied of 2 means partially applied; 0, or no such
  // member, leaves the default status of applied.
  if (const Json* skipped = details ? member(*details, "skipped") : nullptr;
      skipped && skipped->is_boolean() && skipped->get<bool>()) {
    facts.status = ChartOpFacts::Status::skipped;
  } else if (auto n = details ? non_negative_integer(member(*details, "not_applied")) : std::nullopt; n && *n > 0) {
    facts.status = ChartOpFacts::Status::partially_applied;
  }
  std::vector<std::string> lines;
  lines.push_back("chart_ref: " + std::string(chart_ref));
  switch (facts.status) {
    case ChartOpFacts::Status::skipped: lines.push_back("status: skipped"); break;
    case ChartOpFacts::Status::partially_applied:
      lines.push_back("status: partially applied (see the not applied warnings)");
      break;
    case ChartOpFacts::Status::applied: lines.push_back("status: applied"); break;
  }
  lines.push_back(chart_unsaved_note(chart_ref));
  if (facts.status == ChartOpFacts::Status::skipped) {
    if (auto reason = (details ? base::json::string_member(*details, "reason") : std::nullopt)) {
      lines.push_back("reason: " + *reason);
      // The report line holds the whole reason; the fact is cut to one line for use inside a
      // step's summary line.
      facts.reason = first_line(*reason);
    }
  }
  // A missing "ready" leaves the fact unset and writes no line, which is kept distinct from an
  // explicit false.
  if (const Json* ready = details ? member(*details, "ready") : nullptr; ready && ready->is_boolean()) {
    facts.ready = ready->get<bool>();
    lines.push_back(*facts.ready ? "ready: true"
                                 : "ready: false (resize still settling \u2014 call wait_for_chart_ready before "
                                   "export/size checks)");
  }
  if (op == "edit" || op == "set_layout") requested_canvas_lines(args, lines);
  resized_lines(reply, lines);
  if (details) {
    if (auto id = (details ? base::json::string_member(*details, "id") : std::nullopt)) facts.id = first_line(*id);
    // The facts go in by reference and are moved out in the return below, so anything that fills
    // them belongs above that point.
    details_lines(*details, facts, lines);
  }
  return {{base::join(lines, "\n"), false, {}}, std::move(facts)};
}

}  // namespace pelnor::mcp::tools
