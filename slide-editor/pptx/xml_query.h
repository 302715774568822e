#pragma once
// How every reader finds elements and reads attributes of the XML tree.
// Elements are recognised by local name (the part after the last ':'), exactly
// and case-sensitively; prefixes are never resolved. Numbers and flags read
// leniently and an unreadable value counts as absent. Results keep document
// order; an element result is a pointer into the tree (nullptr for none).
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// Three-state flag stored in one byte.
inline constexpr uint8_t kFalse = 0;
inline constexpr uint8_t kTrue = 1;
inline constexpr uint8_t kUnset = 2;

// The part after the last ':' (the whole name without one, empty after a trailing ':').
std::string_view xml_local_name(std::string_view qualified_name);
// Unicode White_Space trimmed at both ends.
std::string_view xml_trim(std::string_view text);
// The number spelt by the digits in an element's name ("lvl3pPr", "adj2"): one '+' and leading
// zeros allowed, nothing else; none above `most`.
std::optional<unsigned> xml_name_number(std::string_view digits, unsigned most);

std::string_view pptx_xml_local_name(const PptxXmlElement& e);
bool pptx_xml_is_named(const PptxXmlElement& e, std::string_view name);
const PptxXmlElement* pptx_xml_child(const PptxXmlElement& e, std::string_view name);
PptxXmlElement* pptx_xml_child(PptxXmlElement& e, std::string_view name);
const PptxXmlElement* pptx_xml_child_path(const PptxXmlElement& e, std::span<const std::string_view> names);
inline const PptxXmlElement* pptx_xml_child_path(const PptxXmlElement& e,
                                                 std::initializer_list<std::string_view> names) {
  return pptx_xml_child_path(e, std::span<const std::string_view>(names.begin(), names.size()));
}
// The `val` of the first child of that name (only that child is consulted).
std::optional<std::string_view> xml_child_val(const PptxXmlElement& e, std::string_view name);
// First descendant in pre-order (not `e` itself), at most 257 levels below `e`.
const PptxXmlElement* pptx_xml_find_descendant(const PptxXmlElement& e, std::string_view name, unsigned depth = 0);
// Appends every descendant of that name in pre-order, nested matches included.
void pptx_xml_find_all(const PptxXmlElement& e, std::string_view name, unsigned depth,
                       std::vector<const PptxXmlElement*>& out);

// Appends every text node below `e` in document order, down to 256 levels.
void pptx_xml_collect_text(const PptxXmlElement& e, std::string& out, unsigned depth = 0);
std::string pptx_xml_text(const PptxXmlElement& e);
std::vector<std::string> pptx_xml_texts(std::span<const PptxXmlElement* const> elements);
// The first n characters that XML 1.0 allows (TAB, LF, CR, U+0020 and above
// except U+FFFE, U+FFFF); the others are skipped and not counted.
std::string text_take_xml_chars(std::string_view text, size_t n);

// The stored value of an attribute. A prefixed query ("r:id") matches the first
// prefixed attribute, not beginning with "xmlns", whose local name equals the
// text after the query's first ':'. An unprefixed query matches the exact name
// first, else the first non-"xmlns" attribute with that local name.
std::optional<std::string_view> pptx_xml_attr(const PptxXmlElement& e, std::string_view name);
// Trimmed; exact for "[+-]digits" in range, else the finite float clamped to
// ±9e18 and truncated; none when absent or unreadable.
std::optional<int64_t> pptx_xml_attr_i64(const PptxXmlElement& e, std::string_view name);
// Trimmed decimal float; none when absent, unreadable or not finite.
std::optional<double> pptx_xml_attr_f64(const PptxXmlElement& e, std::string_view name);
// Trimmed "1"/"true"/"on" → kTrue, "0"/"false"/"off" → kFalse, else kUnset.
uint8_t pptx_xml_attr_bool(const PptxXmlElement& e, std::string_view name);
// The same as an optional: none for kUnset.
inline std::optional<bool> pptx_xml_attr_opt_bool(const PptxXmlElement& e, std::string_view name) {
  const uint8_t v = pptx_xml_attr_bool(e, name);
  if (v == kUnset) return std::nullopt;
  return v == kTrue;
}

// Integer clamped to the unsigned 32-bit range (ids and indices).
inline uint32_t clamp_u32(int64_t v) {
  return v < 0 ? 0u : (v > 4'294'967'295LL ? 4'294'967'295u : static_cast<uint32_t>(v));
}

}  // namespace quarvelin::pptx
