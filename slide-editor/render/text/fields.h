#pragma once
// Field texts of one slide render: the slide number, the footer and the date and time. A
// result replaces the run's stored text; none keeps it.
#include <optional>
#include <string>
#include <string_view>

#include "slide-editor/fonts/text/types.h"
#include "slide-editor/render/compose.h"

namespace quarvelin::render {

// Types compare byte for byte: "slidenum", "footer" and the date types ("datetime...").
std::optional<std::string> field_text(const FieldContext& fields, std::string_view type,
                                      std::optional<std::string_view> language);
std::optional<std::string> field_text(const FieldContext& fields, std::string_view type);
// The resolver text layout calls; it refers to `fields`, which must outlive it.
fonts::FieldProvider field_provider(const FieldContext& fields);

}  // namespace quarvelin::render
