#pragma once
// A part's relationships read from its .rels part, targets resolved to package paths, and
// the context every reader of a part carries.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// The text before the last '/', leading '/' removed ("" when there is none).
std::string opc_part_folder(std::string_view name);
// "<folder>/_rels/<file>.rels", or "_rels/<file>.rels" for a part at the root; the empty
// name gives the package's own "_rels/.rels".
std::string opc_rels_part_name(std::string_view name);
// Percent escapes decoded (lossily to UTF-8), the fragment dropped, then the target walked
// from `folder` (from the root when it starts with '/'): empty pieces and "." skipped, ".."
// removes a segment but never climbs above the root. No leading '/'; case kept.
std::string opc_resolve_target(std::string_view folder, std::string_view target);
// The "Relationship" elements among `nodes` with Id, Type and Target, in order.
std::vector<Relationship> opc_parse_relationships(std::span<const PptxXmlNode> nodes, std::string_view source);
// The relationships of a part (empty when it has no readable .rels part).
std::vector<Relationship> opc_read_part_rels(const OpcPackage& package, std::string_view name);
// The first relationship whose kind is `kind`, or null.
const Relationship* relationship_by_kind(const std::vector<Relationship>& rels, std::string_view kind);
// Path, relationships and the namespace declarations in scope of a part.
PartContext part_context_build(const OpcPackage& package, std::string_view name, const PptxXmlElement& root);

}  // namespace quarvelin::pptx
