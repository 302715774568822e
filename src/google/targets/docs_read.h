#pragma once
// A Google Docs document reduced to what edits and inspection need: its paragraphs with their
// index ranges, named styles, bullets and table membership; its inline images with their
// positions and sizes; its end index, revision and content width. Also the index rules that
// every Docs edit is checked with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::google::targets {

struct DocParagraph {
  std::string style;  // the named style type, "NORMAL_TEXT" when the paragraph names none
  std::string text;   // without its trailing line feeds; "[image <id>]" for each inline image
  std::int64_t start_index = 0;
  std::int64_t end_index = 0;
  bool bullet = false;
  bool in_table = false;  // inside a table cell (a table of contents alone does not count)
};

struct DocImage {
  std::string object_id;
  std::string title;
  std::string description;
  std::optional<std::string> content_uri;
  std::int64_t index = 0;  // where the inline object element starts
  double width = 0.0;      // points
  double height = 0.0;
};

struct GDocsDocument {
  std::string id;
  std::string title;
  std::vector<DocParagraph> paragraphs;  // body order, tables and tables of contents included
  std::vector<DocImage> images;          // in the order they were met
  std::optional<std::string> revision_id;
  std::int64_t end_index = 0;    // largest endIndex of any structural element; 0 for an empty body
  double content_width = 468.0;  // points: page width minus the side margins

  // The last index an edit may touch: the end index minus the final newline.
  std::int64_t last_editable_index() const { return end_index - 1; }
};

// Points used when the margins leave no room on the page.
inline constexpr double kDefaultContentWidthPt = 468.0;

// "https://docs.google.com/document/d/<id>/edit".
std::string gdocs_document_url(std::string_view document_id);

// Builds the structure from Google's document JSON. Never fails: missing or mistyped keys give
// the defaults; tables nest at most base::json::kMaxDepth levels (deeper content is skipped).
GDocsDocument gdocs_document_structure(std::string_view document_id, const base::json::Json& document);

// An index key of an edit: none when absent or null, a whole number as it is (negative ones
// too), "end" as the last editable index. Anything else fails with
// "<key> must be an index from inspect_presentation or \"end\".".
base::Result<std::optional<std::int64_t>> gdocs_edit_index(const base::json::Json& edit, std::string_view key,
                                                           const GDocsDocument& document);

// Checks start..end (a point is n..n): "the range <s>..<e> is not valid; indexes start at 1." or
// "the range <s>..<e> runs past the document's last editable index (<n>).".
base::Status gdocs_check_range(const GDocsDocument& document, std::int64_t start, std::int64_t end);

}  // namespace pelnor::google::targets
