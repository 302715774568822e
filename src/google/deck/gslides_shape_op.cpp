/*
 * Hands one shape op to the procedure for its variant alternative. Before that it makes sure the
 * output has an id source, which the four ops that create elements receive beside the output.
 * Every procedure gets the same slide, page size, brand and output, and its value or error goes
 * back unchanged.
 */
#include "google/deck/gslides_shape_op.h"

#include <type_traits>

#include "google/deck/gslides_compile_output.h"
#include "google/deck/gslides_edit_ops.h"
#include "google/deck/gslides_insert_ops.h"
#include "google/gslides_deck.h"

namespace pelnor::google::deck {

base::Result<base::json::Json> gslides_compile_shape_op(google::GslidesSlide& slide, std::int64_t page_width_emu,
                                                        std::int64_t page_height_emu, const google::DeckBrand& brand,
                                                        const slides::ShapeOp& op, GslidesCompileOutput& output) {
  // A source set by the caller is kept. A new one is stored in the output, not in a local, so
  // later ops compiled into the same output go on drawing from it.
  if (!output.ids) output.ids = gslides_random_ids();
  return std::visit(
      [&](const auto& each) -> base::Result<base::json::Json> {
        using Op = std::decay_t<decltype(each)>;
        const std::int64_t w = page_width_emu;
        const std::int64_t h = page_height_emu;
        // With if constexpr just the branch for the op's own type is instantiated; a plain if
        // would have to compile each call for each op type.
        if constexpr (std::is_same_v<Op, slides::SetText>) return gslides_op_set_text(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::Move>) return gslides_op_move(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::Align>) return gslides_op_align(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::AddTextBox>)
          return gslides_op_add_text_box(slide, w, h, brand, each, output, output.ids);
        else if constexpr (std::is_same_v<Op, slides::AddShape>)
          return gslides_op_add_shape(slide, w, h, brand, each, output, output.ids);
        else if constexpr (std::is_same_v<Op, slides::AddPicture>)
          return gslides_op_add_picture(slide, w, h, brand, each, output, output.ids);
        else if constexpr (std::is_same_v<Op, slides::InsertChart>)
          return gslides_op_insert_chart(slide, w, h, brand, each, output, output.ids);
        else if constexpr (std::is_same_v<Op, slides::Delete>) return gslides_op_delete(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::ZOrder>) return gslides_op_z_order(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::Rename>) return gslides_op_rename(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::SetFill>) return gslides_op_set_fill(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::Rotate>) return gslides_op_rotate(slide, w, h, brand, each, output);
        else if constexpr (std::is_same_v<Op, slides::SetCell>) return gslides_op_set_cell(slide, w, h, brand, each, output);
        else {
          // An alternative added to ShapeOp without a branch above ends up here and stops the
          // build, instead of being handed to the notes procedure.
          static_assert(std::is_same_v<Op, slides::SetNotes>, "every shape op has its procedure");
          return gslides_op_set_notes(slide, w, h, brand, each, output);
        }
      },
      op);
}

}  // namespace pelnor::google::deck
