#pragma once
// A chart placed in a deck: an ordinary picture whose PNG carries the chart payload in its
// "prIv" chunk and whose shape tags (a tags part) carry it again with the chart's id. The
// writer puts a new rendering and payload onto an existing picture, and the string-level edits
// it is built from (content types, relationships, markup inserted in place) keep every byte
// outside the edited spots.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"

namespace pelnor::pptx_file {

inline constexpr std::string_view kImageRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr std::string_view kTagsRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/tags";
inline constexpr std::string_view kTagsContentType = "application/vnd.openxmlformats-officedocument.presentationml.tags+xml";

// One pending change of a text: bytes [start, end) become `replacement` (an insertion has
// start == end).
struct TextEdit {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string replacement;
};

// Puts `png` and the payload (base64 text) with the chart id onto the picture `shape_id` of the
// slide, and, when given, `description` as the picture's alt text (descr). On failure the
// package may hold part of the changes; the caller drops it.
base::Status pptx_replace_chart_picture(PptxPackage& package, std::string_view slide_part, std::uint32_t shape_id,
                                        std::string png, std::string_view payload, std::string_view chart_id,
                                        std::optional<std::string_view> description = std::nullopt);

// Internal relationships, in every .rels part of the package, whose target is `part`.
std::size_t pptx_count_target_refs(const PptxPackage& package, std::string_view part);
// The same count for every part that some internal relationship names.
std::map<std::string, std::size_t, std::less<>> pptx_target_ref_counts(const PptxPackage& package);
// Existing tags with the new ones: a name already there (ASCII case-insensitively) takes the new
// value in its place; others are appended.
std::vector<ShapeTag> tags_merge(std::vector<ShapeTag> existing, const std::vector<ShapeTag>& added);
// One <p:tag name="..." val="..."/> per tag, in order, both attributes escaped
// (xml_escape_attribute), joined without separator.
std::string concat_item_texts(const std::vector<ShapeTag>& items);
// The text of a tags part holding these tags.
std::string pptx_tags_part_xml(const std::vector<ShapeTag>& tags);
// The resolved target of the first relationship with this id (external or not).
std::optional<std::string> rels_target_by_id(std::string_view rels_text, std::string_view source, std::string_view id);
// Applies non-overlapping edits, from the end of the text backwards.
std::string xml_apply_edits(std::string_view text, std::vector<TextEdit> edits);
// "&" "<" ">" and the double quote as entities; apostrophes and line breaks stay.
std::string xml_escape_attribute(std::string_view text);
// One start or empty tag with the unprefixed attribute `attr` set to `value` (escaped): its
// value replaced where the tag has it, keeping its quote character, else added after the last
// attribute. Nothing for a text that is not one well-formed tag.
std::optional<std::string> xml_set_plain_attribute(std::string_view tag, std::string_view attr, std::string_view value);
// Rewrites the value of the first ":<attr>=" in one tag, keeping its quote character.
std::optional<std::string> xml_set_attribute(std::string_view tag, std::string_view attr, std::string_view value);
// Inserts child markup as the last child of the first element `name` (an empty element gets an
// end tag). Errors: "no <name> element", "malformed <name>".
base::Result<std::string> xml_insert_child(std::string_view text, std::string_view name, std::string_view child);
// A Default for the extension, unless one exists (ASCII case-insensitively).
base::Status content_types_add_default(PptxPackage& package, std::string_view extension, std::string_view content_type);
// An Override for the part (without its leading "/"), unless one exists.
base::Status content_types_add_override(PptxPackage& package, std::string_view part, std::string_view content_type);
// The next free "rId<n>": above the largest rId number, never reusing an id.
std::string rels_next_id(const std::vector<EditorRelationship>& rels);
// The .rels text with one more Relationship as its last child.
base::Result<std::string> rels_add_relationship(std::string_view rels_text, std::string_view id, std::string_view type,
                                                std::string_view target);
// The Target to write in `from`'s .rels for the part `to`.
std::string pptx_relative_target(std::string_view from, std::string_view to);

}  // namespace pelnor::pptx_file
