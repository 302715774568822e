#pragma once
// Pieces of a part that the model keeps as XML text (extension lists, theme
// extras, 3-D settings), written so that they stand on their own, and the
// relationship-id and namespace helpers they need.
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// Prefixes used by element and attribute names of the subtree (down to 256
// levels), "xml" and "xmlns" left out.
void pptx_xml_collect_prefixes(const PptxXmlElement& e, unsigned depth, std::set<std::string, std::less<>>& out);
// The element written as XML text, with each prefixed declaration of `scope`
// whose prefix the subtree uses (and that the element does not carry itself)
// appended to its attributes. No XML declaration.
std::string pptx_xml_subtree_to_string(const PptxXmlElement& e, std::span<const NsDecl> scope);

// A prefixed, non-"xmlns" attribute with a non-empty value whose local name is
// id, dm, lo, qs, cs, link, pict, href or embed.
bool pptx_xml_is_rel_id_attr(std::string_view name, std::string_view value);
// Appends, in attribute order, the values of the element's relationship-id attributes.
void pptx_xml_rel_id_values(const PptxXmlElement& e, std::vector<std::string>& out);
// The same over the element and its descendants (down to 256 levels), in document order.
void pptx_xml_collect_rel_ids(const PptxXmlElement& e, unsigned depth, std::vector<std::string>& out);
bool pptx_xml_has_rel_refs(const PptxXmlElement& e);

// The keepers: the picked elements of a node list written with
// pptx_xml_subtree_to_string and joined without separator; empty when none.
// Callers pass the part's root declarations as the scope.
// Elements named `name`, except the drawing-guides extension and those holding relationship ids.
std::string ext_list_keep_xml(std::span<const PptxXmlNode> nodes, std::string_view name,
                              std::span<const NsDecl> scope);
// objectDefaults and extraClrSchemeLst without relationship ids.
std::string theme_collect_kept_xml(std::span<const PptxXmlNode> nodes, std::span<const NsDecl> scope);
// scene3d and sp3d, whatever they hold.
std::string xml_children_to_strings(std::span<const PptxXmlNode> nodes, std::span<const NsDecl> scope);

// The uri of the drawing-guides extension, which the presentation reader reads itself.
inline constexpr std::string_view kGuidesExtUri = "{521415D9-36F7-43E2-AB2F-B90AF26B5E84}";

// Removes every `ext` element that has a `dataModelExt` descendant.
void pptx_xml_drop_data_model_exts(PptxXmlChildren& nodes);

// Copies of the attributes named "xmlns" or beginning "xmlns:", in order.
std::vector<NsDecl> pptx_xml_ns_decls(const PptxXmlElement& e);
// Removes the declarations whose name is conflicting or declared by the root.
void xmlns_decls_drop_known(std::vector<NsDecl>& decls, const std::set<std::string, std::less<>>& conflicting,
                            std::span<const NsDecl> root_decls);
// Fills ctx.root_ns and ctx.nested_ns from a part's root element: the root's
// own declarations, and the prefixed declarations of its descendants (first of
// each name, down to 256 levels) less the conflicting and root-declared ones.
void part_context_collect_ns(const PptxXmlElement& root, PartContext& ctx);

// Appends the resolved targets of the relationships whose kind equals `kind`.
void rels_targets_by_type(const std::vector<Relationship>& rels, std::string_view kind,
                          std::vector<std::string>& out);

}  // namespace quarvelin::pptx
