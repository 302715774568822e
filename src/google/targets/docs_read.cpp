/*
 * Reduces Google's document JSON to a GDocsDocument and applies the index rules for edits.
 * gdocs_document_structure fills in the title, revision and content width itself, then hands the
 * body to StructureWalk, which recurses through tables and tables of contents and appends
 * paragraphs and images in the order it meets them. The walk also raises end_index, from which
 * last_editable_index() follows. gdocs_edit_index and gdocs_check_range both depend on that value,
 * so they need a document whose walk has finished. Missing or mistyped JSON falls back to
 * defaults, while a bad index or range from an edit is reported as a failure.
 */
#include "google/targets/docs_read.h"

#include <algorithm>
#include <limits>

#include "base/json_member.h"
#include "base/num.h"
#include "google/google_refs.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

using base::json::member;

// A whole JSON number; a float (even 3.0) is none. Unsigned values beyond the signed range
// saturate.
std::optional<std::int64_t> whole_number(const Json& value) {
  // The unsigned test comes first because is_number_integer() is also true for unsigned values,
  // and reading a huge one as int64_t would turn it negative. Saturated at the maximum, it still
  // counts as too large in later range checks.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// A missing, fractional or mistyped index reads as 0, which callers can't tell from a real 0. As
// the start of an edit range, 0 is refused by gdocs_check_range.
std::int64_t index_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (value == nullptr) return 0;
  return whole_number(*value).value_or(0);
}

// {magnitude, unit}: EMU become points (12700 to the point); any other unit is points already.
double dimension_pt(const Json* dimension) {
  if (dimension == nullptr || !dimension->is_object()) return 0.0;
  const Json* magnitude = member(*dimension, "magnitude");
  // A missing or non-numeric magnitude counts as 0 points. For example, 914400 with unit "EMU"
  // gives 914400 / 12700 = 72 points, while 72 with unit "PT" stays 72.
  const double value = magnitude != nullptr && magnitude->is_number() ? magnitude->get<double>() : 0.0;
  return base::json::text_or_empty(*dimension, {"unit"}) == "EMU" ? value / 12700.0 : value;
}

// Escapes one key for use inside a JSON pointer, so that a slash in an object id isn't taken as a
// separator: "a/b~c" becomes "a~1b~0c". at_pointer undoes this token by token.
std::string json_pointer_escape(std::string_view token) {
  std::string out;
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// The value at a JSON pointer, through objects only (the pointers built here never index arrays).
const Json* at_pointer(const Json& root, std::string_view pointer) {
  const Json* at = &root;
  while (!pointer.empty()) {
    pointer.remove_prefix(1);  // the leading "/"
    const std::size_t slash = pointer.find('/');
    const std::string_view raw = pointer.substr(0, slash);
    std::string token;
    // Decodes in a single pass, stepping over both characters of an escape, so "~01" becomes "~1"
    // and is not decoded again into a slash. A tilde without 0 or 1 after it is kept as it is.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
        token += raw[i + 1] == '0' ? '~' : '/';
        ++i;
      } else {
        token += raw[i];
      }
    }
    at = member(*at, token);
    if (at == nullptr) return nullptr;
    // The rest keeps its leading slash, which the next round strips; without a further slash it
    // becomes empty and ends the loop.
    pointer = slash == std::string_view::npos ? std::string_view() : pointer.substr(slash);
  }
  return at;
}

// Holds references to the source JSON and to the result, so both must outlive the walk. The whole
// document is needed, not just the body, because image details sit under the top-level
// "inlineObjects".
class StructureWalk {
 public:
  StructureWalk(const Json& document, GDocsDocument& out) : document_(document), out_(out) {}

  // The first call passes depth 1, and each table cell or table of contents adds one. Beyond
  // kMaxDepth the list is dropped without an error, which bounds the recursion on deeply nested
  // input.
  void content(const Json* list, bool in_table, int depth) {
    if (list == nullptr || !list->is_array() || depth > base::json::kMaxDepth) return;
    for (const Json& element : *list) {
      if (!element.is_object()) continue;
      // Read before the element's kind is known, so elements that are neither paragraph, table nor
      // table of contents still extend the document. Taking the maximum keeps nested cell content
      // from lowering the value.
      if (const Json* end = member(element, "endIndex")) {
        if (auto v = whole_number(*end)) out_.end_index = std::max(out_.end_index, *v);
      }
      if (const Json* paragraph = member(element, "paragraph"); paragraph != nullptr) {
        this->paragraph(element, *paragraph, in_table);
      } else if (const Json* table = member(element, "table"); table != nullptr) {
        const Json* rows = member(*table, "tableRows");
        if (rows == nullptr || !rows->is_array()) continue;
        for (const Json& row : *rows) {
          const Json* cells = member(row, "tableCells");
          if (cells == nullptr || !cells->is_array()) continue;
          for (const Json& cell : *cells) this->content(member(cell, "content"), true, depth + 1);
        }
      } else if (const Json* contents = member(element, "tableOfContents"); contents != nullptr) {
        // Passes in_table through unchanged, so a table of contents inside a cell still marks its
        // paragraphs as in a table.
        this->content(member(*contents, "content"), in_table, depth + 1);
      }
    }
  }

 private:
  void paragraph(const Json& element, const Json& paragraph, bool in_table) {
    DocParagraph out;
    out.in_table = in_table;
    out.bullet = member(paragraph, "bullet") != nullptr;
    const Json* style = member(paragraph, "paragraphStyle");
    const Json* named = style != nullptr ? member(*style, "namedStyleType") : nullptr;
    out.style = named != nullptr && named->is_string() ? named->get<std::string>() : "NORMAL_TEXT";
    if (const Json* elements = member(paragraph, "elements"); elements != nullptr && elements->is_array()) {
      for (const Json& part : *elements) {
        const Json* run = member(part, "textRun");
        const Json* content = run != nullptr ? member(*run, "content") : nullptr;
        if (content != nullptr && content->is_string()) {
          out.text += content->get_ref<const std::string&>();
          continue;
        }
        const Json* inline_object = member(part, "inlineObjectElement");
        const Json* id = inline_object != nullptr ? member(*inline_object, "inlineObjectId") : nullptr;
        if (id == nullptr || !id->is_string()) continue;
        const std::string& object_id = id->get_ref<const std::string&>();
        // The marker keeps the image's place in the readable text, but its length has nothing to
        // do with document indexes. Offsets into text therefore can't serve as edit positions;
        // start_index and end_index are for that.
        out.text += "[image " + object_id + "]";
        out_.images.push_back(image(object_id, index_member(part, "startIndex")));
      }
    }
    while (out.text.ends_with('\n')) out.text.pop_back();
    out.start_index = index_member(element, "startIndex");
    out.end_index = index_member(element, "endIndex");
    out_.paragraphs.push_back(std::move(out));
  }

  // An image whose embedded object can't be found is still returned with its id and index, leaving
  // texts empty, sizes 0 and no content_uri.
  DocImage image(const std::string& object_id, std::int64_t index) const {
    DocImage out;
    out.object_id = object_id;
    out.index = index;
    const Json* embedded = at_pointer(
        document_, "/inlineObjects/" + json_pointer_escape(object_id) + "/inlineObjectProperties/embeddedObject");
    if (embedded == nullptr || !embedded->is_object()) return out;
    out.title = base::json::text_or_empty(*embedded, {"title"});
    out.description = base::json::text_or_empty(*embedded, {"description"});
    if (const Json* properties = member(*embedded, "imageProperties")) {
      if (const Json* uri = member(*properties, "contentUri"); uri != nullptr && uri->is_string()) {
        out.content_uri = uri->get<std::string>();
      }
    }
    if (const Json* size = member(*embedded, "size")) {
      out.width = dimension_pt(member(*size, "width"));
      out.height = dimension_pt(member(*size, "height"));
    }
    return out;
  }

  const Json& document_;
  GDocsDocument& out_;
};

}  // namespace

std::string gdocs_document_url(std::string_view document_id) {
  return google_ref_url("gdocs:" + std::string(document_id));
}

GDocsDocument gdocs_document_structure(std::string_view document_id, const Json& document) {
  GDocsDocument out;
  out.id = std::string(document_id);
  out.title = base::json::text_or_empty(document, {"title"});
  if (const Json* revision = member(document, "revisionId"); revision != nullptr && revision->is_string()) {
    out.revision_id = revision->get<std::string>();
  }
  const Json* style = member(document, "documentStyle");
  const Json* page = style != nullptr ? member(*style, "pageSize") : nullptr;
  const double width = dimension_pt(page != nullptr ? member(*page, "width") : nullptr);
  const double margins = dimension_pt(style != nullptr ? member(*style, "marginLeft") : nullptr) +
                         dimension_pt(style != nullptr ? member(*style, "marginRight") : nullptr);
  // With a width of 612 and margins of 72 each, 612 - 144 leaves 468. A missing page size gives
  // width 0, which fails the strict comparison, so the result is never zero or negative.
  out.content_width = margins < width ? width - margins : kDefaultContentWidthPt;
  const Json* body = member(document, "body");
  StructureWalk(document, out).content(body != nullptr ? member(*body, "content") : nullptr, false, 1);
  return out;
}

base::Result<std::optional<std::int64_t>> gdocs_edit_index(const Json& edit, std::string_view key,
                                                           const GDocsDocument& document) {
  const Json* value = member(edit, key);
  if (value == nullptr || value->is_null()) return std::optional<std::int64_t>();
  // The number isn't checked against the document here; that is left to gdocs_check_range.
  if (auto whole = whole_number(*value)) return std::optional<std::int64_t>(*whole);
  if (value->is_string() && value->get_ref<const std::string&>() == "end") {
    return std::optional<std::int64_t>(document.last_editable_index());
  }
  return base::fail(std::string(key) + " must be an index from inspect_presentation or \"end\".");
}

base::Status gdocs_check_range(const GDocsDocument& document, std::int64_t start, std::int64_t end) {
  const std::string range = "the range " + std::to_string(start) + ".." + std::to_string(end);
  if (start < 1 || end < start) return base::fail(range + " is not valid; indexes start at 1.");
  // With end_index 120 the last editable index is 119, so 119..119 passes and 119..120 fails. An
  // empty body gives -1, so every range is refused there.
  if (end > document.last_editable_index()) {
    return base::fail(range + " runs past the document's last editable index (" +
                      std::to_string(document.last_editable_index()) + ").");
  }
  return {};
}

}  // namespace pelnor::google::targets
