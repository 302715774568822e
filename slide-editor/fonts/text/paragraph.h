#pragma once
// Paragraph run shaping: one paragraph of a text body becomes its characters with runs,
// faces, levels, glyphs and advances, plus its bullet or number label.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/text.h"
#include "slide-editor/model/theme.h"

namespace quarvelin::fonts {

struct FontDatabase;

ShapedParagraph shape_paragraph_runs(const model::ColorContext& context, const model::Shape& shape,
                                     std::span<const model::Paragraph> paragraphs, std::size_t index, double scale,
                                     const TextLayoutOptions& options, std::optional<std::uint32_t> counter,
                                     VerticalMode vertical);

// Replaces the run's face with a fallback when it does not cover the text.
void ensure_run_face_covers(FontDatabase& db, ShapedRun& run, std::string_view text);

// The theme's per-script typeface: the first entry whose tag has the same length and is equal
// ignoring ASCII case.
std::optional<std::string_view> theme_script_typeface(std::span<const model::ScriptFont> fonts,
                                                      std::string_view tag);

}  // namespace quarvelin::fonts
