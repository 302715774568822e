#pragma once
// Whole-slide operations on a package in memory: add a slide from a layout, duplicate one (its
// charts, tags and diagrams copied, chart identities fresh), delete one with the parts only it
// used, and move one; the presentation's slide list, sections and custom shows kept in step.
// Nothing is restored on failure: the caller keeps a snapshot of the package.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "office/package_edit.h"
#include "office/slide_context.h"
#include "office/slide_lookup.h"

namespace pelnor::office {

// Errors: "position is a slide number, starting at 1.", and those of the package and the
// bookkeeping (a layout that is missing or does not parse, for example).
base::Result<SlideEntry> pptx_add_slide(PptxPackage& package, const LayoutEntry& layout,
                                        std::optional<std::uint64_t> position);
// Without a position the copy lands right after the source.
base::Result<SlideEntry> pptx_duplicate_slide(PptxPackage& package, const SlideEntry& source,
                                              std::optional<std::uint64_t> position);
// Errors: "a presentation keeps at least one slide; add another before deleting this one.",
// "the slide's relationship from presentation.xml is missing".
base::Status pptx_delete_slide(PptxPackage& package, const SlideEntry& slide);
// Errors: "position must be between 1 and <n>.", "the slide is not in the slide list".
base::Status pptx_move_slide(PptxPackage& package, const SlideEntry& slide, std::uint64_t position);

// Lists the slide part in the presentation at a 0-based place: relationship, content type,
// sldId with a new id, and its section. Gives the new id.
base::Result<std::uint32_t> pptx_register_slide(PptxPackage& package, std::string_view part, std::size_t index);
EditorXmlElement& pptx_presentation_sld_id_lst(EditorXmlElement& root, const NsPrefixes& prefixes);
// The slide joins the section of the slide before it in deck order (the first section when it
// is first), and that section lists its slides in deck order.
void pptx_place_slide_in_section(EditorXmlElement& root, std::uint32_t slide_id);
std::optional<pptx_file::EditorRelationship> pptx_presentation_slide_rel(
    const std::vector<pptx_file::EditorRelationship>& rels, std::string_view slide_part);
// Internal relationships anywhere in the package whose target is the part.
std::size_t pptx_part_reference_count(const PptxPackage& package, std::string_view part);
// ppt/slides/_rels/slide3.xml.rels gives ppt/slides/slide3.xml; _rels/.rels the empty name.
std::optional<std::string> rels_part_source(std::string_view rels_part);
base::Status pptx_retarget_relationship(PptxPackage& package, std::string_view source, std::string_view id,
                                        std::string_view new_target);

// A new slide id: one above the largest of the list, at least 256; the smallest unused id from
// 256 up when that would leave the format's range (256 to 2147483647).
std::uint32_t pptx_new_slide_id(const EditorXmlElement* sld_id_lst);

}  // namespace pelnor::office
