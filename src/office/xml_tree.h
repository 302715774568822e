#pragma once
// The editor's element tree of one XML part. Text and attribute values are held escaped,
// exactly as they stand in the part, so a parse followed by a write changes nothing an edit
// did not touch except the white space and quotes inside tags. Values are decoded only when an
// operation reads them and encoded only when one writes them.
//
// Elements are found by local name (the part after the last ":"), whatever prefix the part
// binds to their namespace. New children are placed by successor lists: the local names of the
// elements the schema puts after the new child; it lands before the first of them, or last.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace pelnor::office {

// Parts nest a few dozen levels; the limit keeps every walk of the tree (writing, text, the
// searches and the tree's own destruction, which go one call per level) far from the stack's end
// on crafted input nested hundreds of thousands deep.
inline constexpr std::size_t kMaxXmlDepth = 1024;

struct EditorXmlNode;

// Local names of the elements that follow a new child in schema order.
using Successors = std::span<const std::string_view>;

struct EditorXmlElement {
  std::string name;  // qualified, as written
  std::vector<std::pair<std::string, std::string>> attributes;  // keys as written, values escaped
  std::vector<EditorXmlNode> children;
  // Read as a start tag with its own end tag; decides how a childless element is written.
  bool keeps_end_tag = false;

  // Defined below EditorXmlNode: a constructor needs the child type complete.
  EditorXmlElement();
  explicit EditorXmlElement(std::string qualified_name);

  // The first child element with this local name.
  EditorXmlElement* child(std::string_view local_name);
  const EditorXmlElement* child(std::string_view local_name) const;
  // The first child with the local name of `qualified_name`, created (named as given) when none.
  EditorXmlElement& child_ensure(std::string_view qualified_name, Successors successors);
  EditorXmlElement& child_insert(EditorXmlElement element, Successors successors);
  // Replaces the first child with the new element's local name in place, else inserts it.
  EditorXmlElement& child_set(EditorXmlElement element, Successors successors);

  // The decoded value of the attribute `name`: an exact key first, else the first key with the
  // same local name that is no namespace declaration.
  std::optional<std::string> attr(std::string_view name) const;
  // attr() trimmed and read as a whole signed 64-bit decimal ("+" or "-" allowed).
  std::optional<std::int64_t> attr_int(std::string_view name) const;
  // Sets a plain value (escaped here): in place when the key exists, else appended.
  void set_attr(std::string_view key, std::string_view plain_value);
  void remove_attr(std::string_view key);

  // The decoded text of every text node below, in document order; raw nodes give nothing.
  std::string text() const;

  void remove_children_named(std::string_view local_name);
  void remove_children_by_rel_id(std::string_view id);       // attribute Id
  void remove_children_by_num_id(std::uint32_t id);          // attribute id, as a number
  void remove_children_by_r_id(std::string_view r_id);       // attribute r:id
};

struct XmlText {
  std::string escaped;
};
// A comment, CDATA section, processing instruction, declaration or doctype, with delimiters.
struct XmlRaw {
  std::string markup;
};

struct EditorXmlNode {
  std::variant<EditorXmlElement, XmlText, XmlRaw> value;

  EditorXmlElement* element() { return std::get_if<EditorXmlElement>(&value); }
  const EditorXmlElement* element() const { return std::get_if<EditorXmlElement>(&value); }
};

inline EditorXmlElement::EditorXmlElement() = default;
inline EditorXmlElement::EditorXmlElement(std::string qualified_name) : name(std::move(qualified_name)) {}

struct EditorXmlDocument {
  std::string prolog;  // every byte before the root, verbatim
  EditorXmlElement root;
  std::string epilog;  // every byte after the root, verbatim
};

// Errors: "XML has no root element", "XML has more than one root element", "XML closes an
// element it never opened", "XML ends before its elements are closed", "XML error at byte
// <offset>: <what>" (malformed markup, a mismatched end tag, nesting deeper than kMaxXmlDepth),
// "bad attribute on <<name>>: <what>".
base::Result<EditorXmlDocument> xml_parse_tree(std::string_view text);

// Appends the element and its descendants: attributes in double quotes, a childless element as
// "<name/>" unless it keeps its end tag; nothing else added.
void xml_write_tree(const EditorXmlElement& element, std::string& out);
// Prolog, root and epilog.
std::string xml_write_document(const EditorXmlDocument& document);

std::string_view xml_local_name(std::string_view qualified_name);

// The five characters < > & ' " as entities; everything else kept.
std::string xml_encode_value(std::string_view plain);
// The five entities and character references replaced; the value as stored when it holds any
// other entity, a malformed reference or an "&" without ";".
std::string xml_decode_value(std::string_view escaped);

// ---- searches ----

// cSld/spTree of a slide, layout or master root.
EditorXmlElement* xml_sp_tree(EditorXmlElement& root);
const EditorXmlElement* xml_sp_tree(const EditorXmlElement& root);
// Every cNvPr below the element, in document order.
std::vector<const EditorXmlElement*> xml_collect_cnvpr(const EditorXmlElement& element);
// The first sectionLst below: direct children first, then each child's subtree in turn.
EditorXmlElement* xml_find_section_list(EditorXmlElement& element);
// sp, pic, grpSp, cxnSp, contentPart, graphicFrame or AlternateContent.
bool xml_is_shape_tree_member(const EditorXmlNode& node);
// The prefix the root binds to the namespace ("" for the default namespace); when none,
// xmlns:<preferred> is declared on the root and `preferred` returned.
std::string xml_ensure_ns_prefix(EditorXmlElement& root, std::string_view uri, std::string_view preferred);

}  // namespace pelnor::office
