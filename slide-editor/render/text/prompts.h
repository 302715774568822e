#pragma once
// What the editing view adds to empty placeholders (grey prompt text, a dashed frame, a line
// icon), the badges of media shapes, and the grey runs of the paragraph being edited.
#include <optional>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/text.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

inline constexpr model::Rgba kPromptTextColor = 0xFF595959u;
inline constexpr model::Rgba kEditingGreyColor = 0xFFB3B3B3u;

// The prompt a placeholder type shows; none for date, footer, slide number, header and
// slide image.
std::optional<std::string_view> placeholder_prompt_text(model::PlaceholderType type);
// The prompt body of an empty placeholder: the inherited layout placeholder's custom prompt,
// the built-in text of its type (icon prompts anchored at the bottom, centred, 14 pt), or an
// empty body for layouts and masters.
model::TextBody placeholder_prompt_body(const model::ColorContext& colors, const model::Shape& shape);

// Moves the runs of empty paragraphs into the drawn runs, opaque #B3B3B3.
void recolor_runs_grey(fonts::TextLayout& layout);

// The dashed one-pixel frame of an empty placeholder and, for content types, its icon.
void draw_placeholder_frame(RenderCanvas& canvas, model::PlaceholderType type, const Affine& transform, double w,
                            double h);
// The icon of a content placeholder inside `box`, in the current transform.
void draw_placeholder_icon(RenderCanvas& canvas, model::PlaceholderType type, const Box& box);
// The play button (video) or speaker centred in `box`, in the current transform.
void draw_media_icon(RenderCanvas& canvas, bool video, const Box& box);

}  // namespace quarvelin::render
