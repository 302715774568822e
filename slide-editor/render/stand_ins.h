#pragma once
// Drawing of kinds whose own code comes later (none at present).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/image.h"

#include "slide-editor/model/chart.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/table.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

struct FieldContext;
struct ShapeAnimState;



}  // namespace quarvelin::render
