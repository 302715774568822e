#pragma once
// DrawingML fills: the six fill elements into a model Fill, pictures turned
// into media ids through the part's relationships. Never fails, never logs.
// External picture targets become link-only media and are never opened.
#include <cstdint>
#include <optional>
#include <string>

#include "slide-editor/model/fill.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// True for noFill, solidFill, gradFill, blipFill, pattFill and grpFill.
bool dml_is_fill_name(std::string_view local_name);

// The first fill child of a property element (spPr, grpSpPr, bgPr ...).
std::optional<model::Fill> dml_read_fill_in(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e);
// The element itself as a fill; none when it is no fill element. A blipFill
// without a usable picture is no fill; one without stretch or tile tiles.
std::optional<model::Fill> dml_read_fill_choice(ReadContext& ctx, const PartContext& part,
                                                const PptxXmlElement& e);
model::GradientFill dml_read_gradient_fill(const PptxXmlElement& grad_fill);
// None without a blip child or when its picture resolves to no media.
std::optional<model::BlipFill> dml_read_blip_fill(ReadContext& ctx, const PartContext& part,
                                                  const PptxXmlElement& blip_fill);
// r:embed, then r:link, through the part's relationships to a media id.
std::optional<uint32_t> dml_resolve_blip_media(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e);

// The element's local name when it begins with "artistic".
std::optional<std::string> dml_artistic_effect_name(const PptxXmlElement& e);

}  // namespace quarvelin::pptx
