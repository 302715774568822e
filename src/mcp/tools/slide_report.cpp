/*
 * Renders the JSON description of a slide as indented lines of text for reading. pptx_slide_report
 * writes the heading, warnings, thumbnail and damage notes, then passes each shape to
 * pptx_shape_lines, which calls the helpers for heading, chart, paragraphs and table in turn and
 * then itself for child shapes. The helpers append to one shared vector of lines, so call order is
 * reading order. Missing or mistyped optional members mostly leave out their part of the text and
 * do not stop the report.
 */
#include "mcp/tools/slide_report.h"

#include "base/json_member.h"
#include "base/text.h"
#include "base/text_truncate.h"
#include "mcp/tools/tool_args.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

// Takes the type test as a member function pointer, so one lookup serves strings and arrays. The
// pointer returned refers into `value` and is null when the key is missing or its type is wrong.
const Json* of_kind(const Json& value, std::string_view key, bool (Json::*test)() const noexcept) {
  const Json* v = member(value, key);
  return v && (v->*test)() ? v : nullptr;
}
const Json* slide_report_text_of(const Json& value, std::string_view key) { return of_kind(value, key, &Json::is_string); }
const Json* array_of(const Json& value, std::string_view key) { return of_kind(value, key, &Json::is_array); }

using base::json::json_of;
using base::json::text_or_empty;

std::string slide_report_replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Steps over the inserted text so that it is not searched again.
    pos += to.size();
  }
  return text;
}

std::string frame_part(const Json& frame) {
  return " x " + json_of(frame, "x") + " y " + json_of(frame, "y") + " w " + json_of(frame, "width") + " h " +
         json_of(frame, "height");
}

std::uint64_t paragraph_level(const Json& paragraph) {
  const Json* level = member(paragraph, "level");
  if (!level) return 0;
  std::uint64_t n = 0;
  // Unsigned values are tested first because a very large one would not fit the signed read below.
  // Negative, fractional and non-numeric levels stay at 0.
  if (level->is_number_unsigned()) {
    n = level->get<std::uint64_t>();
  } else if (level->is_number_integer() && level->get<std::int64_t>() > 0) {
    n = static_cast<std::uint64_t>(level->get<std::int64_t>());
  }
  // The cap bounds the indent, which is built as a string of this length times two.
  return std::min(n, kMaxParagraphIndentLevel);
}

std::string bullet_prefix(const Json& paragraph) {
  const Json* bullet = slide_report_text_of(paragraph, "bullet");
  if (!bullet) return {};
  const std::string& name = bullet->get_ref<const std::string&>();
  // Must come before the length test and the numbering below, which would show "none" as "1. ".
  if (name == "none") return {};
  // One or two characters are the bullet itself, counted as Unicode scalars and not bytes, so "•"
  // gives "• ". Longer names are read as numbering schemes.
  if (const std::size_t length = base::scalar_count(name); length >= 1 && length <= 2) return name + " ";
  std::string marker = "1";
  if (name.size() >= 7) {
    if (name.starts_with("alphaLc")) marker = "a";
    else if (name.starts_with("alphaUc")) marker = "A";
    else if (name.starts_with("romanLc")) marker = "i";
    else if (name.starts_with("romanUc")) marker = "I";
  }
  // The marker shows the style and not a running count: "arabicPeriod" gives "1. " and
  // "alphaLcParenR" gives "a) " for each paragraph that uses it.
  return marker + (name.ends_with("ParenR") ? ") " : ". ");
}

// Builds the shape's one heading line, for example `#4 "Title 1" text [title idx 0]` followed by
// geometry, frame and rotation where present.
void head_line(const Json& shape, std::vector<std::string>& lines) {
  std::string line = "  #";
  if (const Json* id = member(shape, "shape_id")) line += json_value_text(*id);
  line += " \"" + text_or_empty(shape, {"name"}) + "\" " + text_or_empty(shape, {"kind"});
  if (const Json* placeholder = member(shape, "placeholder")) {
    line += " [" + text_or_empty(*placeholder, {"type"});
    // A null idx is left out, while an idx of 0 is printed.
    if (const Json* idx = member(*placeholder, "idx"); idx && !idx->is_null()) line += " idx " + base::json::write(*idx);
    line += "]";
  }
  if (const Json* geometry = slide_report_text_of(shape, "geometry")) line += " " + geometry->get<std::string>();
  if (const Json* frame = member(shape, "frame_px")) {
    line += frame_part(*frame);
    // Presence of the key is what counts; its value is not read.
    if (member(shape, "frame_from_layout")) line += " (from layout)";
  }
  if (const Json* rotation = member(shape, "rotation")) line += " rot " + base::json::write(*rotation) + "\u00b0";
  // A shape with a chart shows the chart's reference and title in place of its alternative text.
  if (const Json* chart = member(shape, "chart")) {
    line += " " + text_or_empty(*chart, {"chart_ref"});
    if (const Json* title = slide_report_text_of(*chart, "title")) line += " \"" + title->get<std::string>() + "\"";
  } else if (const Json* description = slide_report_text_of(shape, "description")) {
    line += " alt \"" + base::text_truncate_ellipsis(description->get_ref<const std::string&>(), 80) + "\"";
  }
  lines.push_back(std::move(line));
}

void chart_lines(const Json& shape, std::vector<std::string>& lines) {
  const Json* chart = member(shape, "chart");
  if (!chart) return;
  if (const Json* summary = slide_report_text_of(*chart, "summary"); summary && !summary->get_ref<const std::string&>().empty()) {
    lines.push_back("      chart: " + summary->get<std::string>());
  }
  if (const Json* data = member(*chart, "data")) lines.push_back("      data (edit_chart args): " + base::json::write(*data));
  const Json* values = member(*chart, "values");
  if (!values || !values->is_object()) return;
  for (const auto& [name, value] : values->items()) {
    // A nested object is folded into one line: "Sales" holding Q1 3 and Q2 5 gives "values, Sales:
    // Q1 3; Q2 5". Other values get a line of their own under their name.
    if (value.is_object()) {
      std::string items;
      for (const auto& [inner, inner_value] : value.items()) {
        if (!items.empty()) items += "; ";
        items += inner + " " + json_value_text(inner_value);
      }
      lines.push_back("      values, " + name + ": " + items);
    } else {
      lines.push_back("      " + name + ": " + json_value_text(value));
    }
  }
}

void paragraph_lines(const Json& shape, std::vector<std::string>& lines) {
  const Json* paragraphs = array_of(shape, "paragraphs");
  if (!paragraphs) return;
  for (const Json& paragraph : *paragraphs) {
    // Two spaces for each level, added behind the fixed six, so level 2 starts its text ten spaces
    // in.
    const std::string indent(2 * paragraph_level(paragraph), ' ');
    lines.push_back("      " + indent + bullet_prefix(paragraph) +
                    base::text_truncate_ellipsis(text_or_empty(paragraph, {"text"}), 160));
  }
}

void table_lines(const Json& shape, std::vector<std::string>& lines) {
  const Json* table = member(shape, "table");
  if (!table) return;
  lines.push_back("      table " + json_of(*table, "rows") + " rows x " + json_of(*table, "columns") + " columns:");
  if (const Json* rows = array_of(*table, "cells")) {
    std::size_t r = 0;
    // A row that is not an array still gets its line and number, so the rows after it keep their
    // place.
    for (const Json& row : *rows) {
      std::string cells;
      if (row.is_array()) {
        std::size_t c = 0;
        for (const Json& cell : row) {
          if (c > 0) cells += " | ";
          // The column number is printed with each cell, and a cell that is not a string shows
          // "(merged)". With "A", null and "B\nC" the row reads "[0] A | [1] (merged) | [2] B /
          // C". Text is cut to 60 before line breaks become " / ", so the result can be longer
          // than the cut.
          cells += "[" + std::to_string(c++) + "] ";
          cells += cell.is_string()
                       ? slide_report_replace_all(base::text_truncate_ellipsis(cell.get_ref<const std::string&>(), 60), "\n", " / ")
                       : std::string("(merged)");
        }
      }
      lines.push_back("      r" + std::to_string(r++) + ": " + cells);
    }
  }
  if (const Json* merged = array_of(*table, "merged")) {
    for (const Json& m : *merged) {
      lines.push_back("      merged: row " + json_of(m, "row") + " column " + json_of(m, "column") + " spans " +
                      json_of(m, "row_span") + " rows x " + json_of(m, "column_span") + " columns");
    }
  }
}

void master_line(const Json& element, std::vector<std::string>& lines) {
  const Json* source = slide_report_text_of(element, "source");
  std::string line = "  " + (source ? source->get<std::string>() : std::string("master")) + " element \"" +
                     text_or_empty(element, {"name"}) + "\" " + text_or_empty(element, {"kind"});
  const Json* frame = member(element, "frame_px");
  // Without a frame a null value is passed on, so the x, y, w and h labels appear regardless,
  // whereas head_line leaves them out.
  line += frame_part(frame ? *frame : Json());
  if (const Json* paragraphs = array_of(element, "paragraphs")) {
    std::string texts;
    // Tells an element without any text from one whose text is empty: the latter still prints a
    // pair of quotes.
    bool any = false;
    for (const Json& p : *paragraphs) {
      const Json* text = slide_report_text_of(p, "text");
      if (!text) continue;
      if (any) texts += " / ";
      texts += text->get_ref<const std::string&>();
      any = true;
    }
    // The limit applies to the joined text of all paragraphs, not to each one.
    if (any) line += " \"" + base::text_truncate_ellipsis(texts, 80) + "\"";
  }
  lines.push_back(std::move(line));
}

}  // namespace

void pptx_shape_lines(const Json& shape, std::size_t depth, std::vector<std::string>& lines) {
  // Remembers where this shape's lines begin, since the vector already holds those of earlier
  // shapes.
  const std::size_t first = lines.size();
  head_line(shape, lines);
  chart_lines(shape, lines);
  paragraph_lines(shape, lines);
  table_lines(shape, lines);
  // The indent must be added before the children are appended, or their lines would be shifted
  // again by each ancestor. A child at depth 1 gets two spaces and its own child four, each
  // exactly once.
  if (depth > 0) {
    const std::string indent(2 * depth, ' ');
    for (std::size_t i = first; i < lines.size(); ++i) lines[i].insert(0, indent);
  }
  if (const Json* children = array_of(shape, "children")) {
    for (const Json& child : *children) pptx_shape_lines(child, depth + 1, lines);
  }
}

std::vector<std::string> pptx_slide_report(const Json& slide, std::vector<std::string>* pictures) {
  std::vector<std::string> lines;
  std::string head = "slide " + json_of(slide, "slide") + " (id ";
  const Json* id = member(slide, "slide_id");
  head += id ? json_value_text(*id) : std::string("null");
  if (const Json* layout = slide_report_text_of(slide, "layout")) head += ", layout \"" + layout->get<std::string>() + "\"";
  lines.push_back(head + ")");
  if (const Json* warnings = array_of(slide, "layout_warnings")) {
    for (const Json& w : *warnings) lines.push_back("  ! " + json_value_text(w));
  }
  if (const Json* thumbnail = slide_report_text_of(slide, "thumbnail_png")) {
    lines.push_back("  thumbnail_png: " + thumbnail->get<std::string>());
    // The report prints the path as given, while the list for the caller gets it trimmed.
    // `pictures` may be null when the paths are not wanted.
    if (pictures) pictures->push_back(std::string(base::trim(thumbnail->get_ref<const std::string&>())));
  }
  if (const Json* e = slide_report_text_of(slide, "thumbnail_error")) lines.push_back("  thumbnail: unavailable (" + e->get<std::string>() + ")");
  // A part the slide draws that the file holds damaged: the thumbnail shows it missing, so the
  // reason stands beside it.
  for (const auto& [key, said] : {std::pair<const char*, const char*>{"damaged_parts", "damaged in the file"},
                                   {"unreadable_parts", "could not be read from the file"}}) {
    const Json* parts = array_of(slide, key);
    if (!parts) continue;
    // The lead mentions the thumbnail just when the slide has one, since otherwise there is no
    // picture for the part to be missing from.
    const std::string lead = std::string("  ! ") + said + (member(slide, "thumbnail_png") ? ", left out of the thumbnail: " : ": ");
    for (const Json& part : *parts) lines.push_back(lead + json_value_text(part));
  }
  // An error does not end the report: shapes and notes that are present are still listed.
  if (const Json* e = slide_report_text_of(slide, "error")) lines.push_back("  unreadable: " + e->get<std::string>());
  const Json* shapes = array_of(slide, "shapes");
  if (shapes && !shapes->empty()) {
    // Top-level shapes start at depth 0 and so get no extra indent.
    for (const Json& shape : *shapes) pptx_shape_lines(shape, 0, lines);
  } else if (!member(slide, "error")) {
    lines.push_back("  (no shapes)");
  }
  if (const Json* notes = slide_report_text_of(slide, "notes")) {
    const std::string& text = notes->get_ref<const std::string&>();
    // Blank notes are reported as "none yet", while a slide without a "notes" string gets no line
    // at all. Longer notes are cut to 800 and their line breaks replaced, so they stay a single
    // entry in the list.
    lines.push_back(base::trim(text).empty()
                        ? std::string("  speaker notes: none yet")
                        : "  speaker notes: " + slide_report_replace_all(base::text_truncate_ellipsis(text, 800), "\n", " / "));
  }
  if (const Json* masters = array_of(slide, "master_elements")) {
    for (const Json& element : *masters) master_line(element, lines);
  }
  return lines;
}

}  // namespace pelnor::mcp::tools
