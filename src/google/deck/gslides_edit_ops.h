#pragma once
// The shape ops that change what a slide of a Google deck already holds: move, align, delete,
// z_order, rename, set_fill, rotate, set_cell, set_notes and set_text. Each finds its element
// in the slide, appends its Slides requests to the output, makes the same change in the model
// so that later ops see it, records the element it touched, and returns a short sentence. The
// first failed check ends the op; what it appended and changed before stays.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "slides/slide_ops.h"

namespace pelnor::google {
struct DeckBrand;
struct GslidesSlide;
struct GslidesTableCell;
}  // namespace pelnor::google

namespace pelnor::google::deck {

struct GslidesCompileOutput;

base::Result<base::json::Json> gslides_op_move(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                               const DeckBrand& brand, const slides::Move& op,
                                               GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_align(GslidesSlide& slide, std::int64_t page_width, std::int64_t page_height,
                                                const DeckBrand& brand, const slides::Align& op,
                                                GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_delete(GslidesSlide& slide, std::int64_t page_width,
                                                 std::int64_t page_height, const DeckBrand& brand,
                                                 const slides::Delete& op, GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_z_order(GslidesSlide& slide, std::int64_t page_width,
                                                  std::int64_t page_height, const DeckBrand& brand,
                                                  const slides::ZOrder& op, GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_rename(GslidesSlide& slide, std::int64_t page_width,
                                                 std::int64_t page_height, const DeckBrand& brand,
                                                 const slides::Rename& op, GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_set_fill(GslidesSlide& slide, std::int64_t page_width,
                                                   std::int64_t page_height, const DeckBrand& brand,
                                                   const slides::SetFill& op, GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_rotate(GslidesSlide& slide, std::int64_t page_width,
                                                 std::int64_t page_height, const DeckBrand& brand,
                                                 const slides::Rotate& op, GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_set_cell(GslidesSlide& slide, std::int64_t page_width,
                                                   std::int64_t page_height, const DeckBrand& brand,
                                                   const slides::SetCell& op, GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_set_notes(GslidesSlide& slide, std::int64_t page_width,
                                                    std::int64_t page_height, const DeckBrand& brand,
                                                    const slides::SetNotes& op, GslidesCompileOutput& output);
base::Result<base::json::Json> gslides_op_set_text(GslidesSlide& slide, std::int64_t page_width,
                                                   std::int64_t page_height, const DeckBrand& brand,
                                                   const slides::SetText& op, GslidesCompileOutput& output);

// The top-left cell (row, column) of the merged area that covers (row, column), or none.
std::optional<std::pair<std::uint64_t, std::uint64_t>> gslides_merged_cell_origin(
    const std::vector<std::vector<GslidesTableCell>>& rows, std::uint64_t row, std::uint64_t column);

}  // namespace pelnor::google::deck
