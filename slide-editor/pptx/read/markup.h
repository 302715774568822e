#pragma once
// Markup compatibility: every AlternateContent block of a part replaced by the one branch the
// reader understands, before any reader sees the part.
#include <optional>
#include <string_view>
#include <vector>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// Resolves the blocks of `e` and below in place (depth counts from 0, nothing changes above
// 256). With a relationship list, a block whose Choice holds a 3-D model is kept whole.
void mc_resolve_alternate_content(PptxXmlElement& e, unsigned depth, const std::vector<Relationship>* rels);
// Whether a Choice (at depth 0) holds a content part whose relationship is a 3-D model.
bool mc_choice_has_model3d(const PptxXmlElement& e, const std::vector<Relationship>& rels, unsigned depth);
// Internal, and of kind "model3d" or with a target ending in ".glb" (ASCII case ignored).
bool rel_is_model3d(const Relationship& rel);
// The part read (opc_read_xml_part) with markup compatibility resolved; none when missing
// or unreadable.
std::optional<PptxXmlElement> pptx_read_part_resolved(const OpcPackage& package, std::string_view name);

}  // namespace quarvelin::pptx
