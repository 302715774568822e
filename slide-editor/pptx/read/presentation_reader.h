#pragma once
// The whole-package read: the order in which parts are read and the steps that read masters,
// layouts, slides and their notes.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "slide-editor/model/presentation.h"
#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// Parsed master, layout and slide parts of one read, by part key (shared, read-only, with the
// trees that reads of one slide at a time keep for the next).
using PartCache = std::unordered_map<std::string, std::shared_ptr<const PptxXmlElement>>;

// pptx_read_package_inner with lowered package budgets (tests).
std::expected<ReadOutcome, PptxError> pptx_read_package_with(std::span<const uint8_t> bytes, const OpcBudgets& budgets);

// A cSld's background: bgPr's fill (no fill when it has none), else bgRef; none without bg.
std::optional<model::Background> pptx_read_background(ReadContext& ctx, const PartContext& part,
                                                      std::span<const PptxXmlNode> c_sld_children);
// One face (regular, bold, italic, boldItalic) of an embeddedFont: its part registered as
// media when it holds 1 byte to 32 MiB (logged and skipped otherwise).
std::optional<uint32_t> pptx_read_embedded_font_face(ReadContext& ctx, const PartContext& part,
                                                     std::span<const PptxXmlNode> nodes, std::string_view face);
// The kept extension XML of a part's root: none without extLst or when it refers to a
// relationship; else its element children written back with the root's declarations.
std::optional<std::string> pptx_keep_ext_list(const PptxXmlElement& root, const PartContext& part);

}  // namespace quarvelin::pptx
