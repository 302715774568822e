/*
 * Turns the Hub's JSON answers into line-by-line text, gathering the lines in a vector and joining
 * them with newlines, or for the short preview answers concatenating one string. A reply is read
 * member by member with helpers that stand in for whatever is missing, so an incomplete answer
 * still gives a report. The inspection reports for files and decks reuse the slide and brand line
 * builders and also hand back picture paths through an argument; the document report returns text
 * alone. Nothing is kept between calls.
 */
#include "mcp/tools/presentation_reports.h"

#include <cstdint>
#include <limits>

#include "base/json_member.h"
#include "base/text.h"
#include "base/text_join.h"
#include "base/text_truncate.h"
#include "mcp/tools/slide_report.h"
#include "mcp/tools/tool_args.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

constexpr std::size_t kParagraphTextLimit = 300;

using base::json::member;

using base::json::json_of;

// A member as text for a preview line: a string as itself, another value as JSON, nothing
// when missing.
std::string shown(const Json& value, std::string_view key) {
  // Used where a value may be a string or a number: a "slides" of 12 prints as 12, and a string
  // prints without quotes.
  const Json* v = member(value, key);
  return v ? json_value_text(*v) : std::string();
}

using base::json::is_true;

using base::json::string_member;
// The last editable index: "end_index" less one. Anything that is not a 64-bit signed integer
// reads as 1. The difference is taken one size wider, so the smallest value prints exactly.
std::string last_editable_index(const Json& reply) {
  // An "end_index" of 120 gives "119". A missing, fractional or text value leaves `end` at 1 and
  // gives "0".
  const Json* v = member(reply, "end_index");
  std::int64_t end = 1;
  // The unsigned case is tested first because the integer test also accepts unsigned values, and
  // reading one above the signed maximum as signed would wrap to a negative number. Such a value
  // keeps the default of 1 instead.
  if (v && v->is_number_unsigned()) {
    const std::uint64_t u = v->get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) end = static_cast<std::int64_t>(u);
  } else if (v && v->is_number_integer()) {
    end = v->get<std::int64_t>();
  }
  // Subtracting 1 from the smallest signed value would overflow, which is undefined behaviour, so
  // its result is spelled out.
  if (end == std::numeric_limits<std::int64_t>::min()) return "-9223372036854775809";
  return std::to_string(end - 1);
}

// Reads a count without conversion: 4 is accepted, while -3, 4.0 and "4" all give nothing, which
// lets the caller leave its line out.
std::optional<std::uint64_t> non_negative_integer(const Json& value, std::string_view key) {
  const Json* v = member(value, key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

std::vector<std::string> layout_labels(const Json& layouts) {
  std::vector<std::string> out;
  // Without an array there are no labels, and the report's "layouts: " line stays with nothing
  // after it.
  if (!layouts.is_array()) return out;
  for (const Json& layout : layouts) {
    out.push_back(json_of(layout, "index") + " \"" + base::json::text_or_empty(layout, {"name"}) + "\"");
  }
  return out;
}

std::string file_inspect_report(const Json& reply, std::vector<std::string>& pictures) {
  std::vector<std::string> lines;
  // A string "presentation_url" marks the reply as an online deck, headed by its link and title.
  // Any other reply is headed as a file, with control characters in the path escaped because the
  // report is read line by line.
  if (const auto url = string_member(reply, "presentation_url")) {
    lines.push_back("presentation_url: " + *url);
    lines.push_back("title: " + base::json::text_or_empty(reply, {"title"}));
  } else {
    lines.push_back("file_path: " + base::escape_control_chars(base::json::text_or_empty(reply, {"file_path"})));
  }
  lines.push_back("preview_ref: " + base::json::text_or_empty(reply, {"preview_ref"}));
  const Json* size = member(reply, "slide_size_px");
  // A null value to read from when "slide_size_px" is missing; the line then shows null for both
  // width and height.
  const Json none;
  lines.push_back("slide_size_px: " + json_of(size ? *size : none, "width") + " x " +
                  json_of(size ? *size : none, "height") + " (" + json_of(reply, "slide_count") + " slides)");
  const Json* layouts = member(reply, "layouts");
  lines.push_back("layouts: " + base::join(layout_labels(layouts ? *layouts : none), ", "));
  for (std::string& line : brand_report_line(reply)) lines.push_back(std::move(line));
  if (is_true(reply, "open_in_powerpoint")) {
    lines.push_back("note: PowerPoint has this deck open; it will not see file edits until it reopens the deck.");
  }
  if (const Json* slides = member(reply, "slides"); slides && slides->is_array()) {
    for (const Json& slide : *slides) {
      // The slide report gets the picture list as well as returning lines, so thumbnails enter
      // `pictures` in slide order, ahead of the "image_png" added below.
      for (std::string& line : pptx_slide_report(slide, &pictures)) lines.push_back(std::move(line));
    }
  }
  if (const auto image = string_member(reply, "image_png")) {
    lines.push_back("image_png: " + *image);
    // The list takes the trimmed path, since it names a file, while the report line above shows
    // the text as it came. Entries are appended; what the caller already had in `pictures` stays.
    pictures.push_back(std::string(base::trim(*image)));
  }
  if (const auto error = string_member(reply, "image_error")) lines.push_back("image: unavailable (" + *error + ")");
  if (const auto note = string_member(reply, "note")) lines.push_back("note: " + *note);
  return base::join(lines, "\n");
}

std::string gdocs_inspect_report(const Json& reply) {
  std::vector<std::string> lines;
  lines.push_back("document_url: " + base::json::text_or_empty(reply, {"document_url"}));
  lines.push_back("title: " + base::json::text_or_empty(reply, {"title"}));
  // Shows the raw value beside the derived one: 120 reads "end_index: 120 (last editable index
  // 119)", and a missing member reads "end_index: null (last editable index 0)".
  lines.push_back("end_index: " + json_of(reply, "end_index") + " (last editable index " + last_editable_index(reply) +
                  ")");
  lines.push_back("text_width_pt: " + json_of(reply, "content_width_pt"));
  lines.push_back(
      "paragraphs ([start_index-end_index) style: text; the end index includes the paragraph's newline):");
  if (const Json* paragraphs = member(reply, "paragraphs"); paragraphs && paragraphs->is_array()) {
    // The ranges are half-open: "Hello" starting at index 1 takes 1 to 5, its newline is 6, and
    // the line begins "[1-7)".
    for (const Json& p : *paragraphs) {
      std::string line = "  [" + json_of(p, "start_index") + "-" + json_of(p, "end_index") + ") " +
                         base::json::text_or_empty(p, {"style"});
      if (is_true(p, "bullet")) line += " \u2022";
      if (is_true(p, "in_table")) line += " (table)";
      // Only the printed text is shortened. The indexes before it still span the whole paragraph,
      // so they can't be checked against the length of the text shown.
      line += ": " + base::text_truncate_ellipsis(base::json::text_or_empty(p, {"text"}), kParagraphTextLimit);
      lines.push_back(std::move(line));
    }
  }
  // The heading is written only when there is at least one image to list under it.
  if (const Json* images = member(reply, "images"); images && images->is_array() && !images->empty()) {
    lines.push_back("images:");
    for (const Json& image : *images) {
      const Json* size = member(image, "size_pt");
      const Json none;
      std::string head = "  " + base::json::text_or_empty(image, {"object_id"}) + " at index " +
                         json_of(image, "index") + " (" + json_of(size ? *size : none, "width") + " x " +
                         json_of(size ? *size : none, "height") + " pt) " + base::json::text_or_empty(image, {"kind"});
      // Reference and title are optional and added independently, so an image with neither ends
      // its line at the kind.
      if (const auto ref = string_member(image, "chart_ref")) head += " " + *ref;
      if (const auto title = string_member(image, "title")) head += " \"" + *title + "\"";
      lines.push_back(std::move(head));
      if (const auto summary = string_member(image, "summary"); summary && !summary->empty()) {
        lines.push_back("      chart: " + *summary);
      }
      if (member(image, "data")) lines.push_back("      data (edit_chart args): " + json_of(image, "data"));
    }
  }
  return base::join(lines, "\n");
}

std::string document_preview_text(const Json& reply) {
  return "preview_ref: " + shown(reply, "preview_ref") + "\ndocument_url: " + shown(reply, "document_url") +
         "\ntitle: " + shown(reply, "title") + "\nstatus: shown in Hub (redrawn after each update_presentation)";
}

// Here a missing "slides" leaves an empty value after its label; the file variant drops the whole
// line instead.
std::string deck_preview_text(const Json& reply) {
  return "preview_ref: " + shown(reply, "preview_ref") + "\npresentation_url: " + shown(reply, "presentation_url") +
         "\ntitle: " + shown(reply, "title") + "\nslides: " + shown(reply, "slides") +
         "\nstatus: shown in Hub (Google renders the slides; redrawn after each update_presentation)";
}

// `sent_path` stands in when the reply gives no string "file_path", so the answer still names the
// file that was asked for.
std::string file_preview_text(const Json& reply, const std::string& sent_path) {
  std::string out = "preview_ref: " + string_member(reply, "preview_ref").value_or("unknown");
  out += "\nfile_path: " + base::escape_control_chars(string_member(reply, "file_path").value_or(sent_path));
  if (const auto slides = non_negative_integer(reply, "slides")) out += "\nslides: " + std::to_string(*slides);
  out += is_true(reply, "reused") ? "\nstatus: shown in Hub, already open (watching for changes)"
                                  : "\nstatus: shown in Hub (watching for changes)";
  return out;
}

}  // namespace pelnor::mcp::tools
