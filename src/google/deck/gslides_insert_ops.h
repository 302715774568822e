#pragma once
// The shape ops that create an element on a slide of a Google deck: add_text_box, add_shape,
// add_picture and insert_chart. Each picks a frame, takes a new object id from the id source
// (the output's own source when the one given is empty), appends the create request and its
// follow-ups, adds the element to the model and returns {"added", "shape_id", "name",
// "frame_px", ...}. Pictures and charts go out with an empty "url" and a pending image that the
// caller uploads and fills in.
#include <cstdint>

#include "base/json.h"
#include "base/result.h"
#include "google/deck/gslides_object_ids.h"
#include "slides/slide_ops.h"

namespace pelnor::google {
struct DeckBrand;
struct GslidesSlide;
}  // namespace pelnor::google

namespace pelnor::google::deck {

struct GslidesCompileOutput;

base::Result<base::json::Json> gslides_op_add_text_box(GslidesSlide& slide, std::int64_t page_width,
                                                       std::int64_t page_height, const DeckBrand& brand,
                                                       const slides::AddTextBox& op, GslidesCompileOutput& output,
                                                       const GslidesIdSource& ids);
base::Result<base::json::Json> gslides_op_add_shape(GslidesSlide& slide, std::int64_t page_width,
                                                    std::int64_t page_height, const DeckBrand& brand,
                                                    const slides::AddShape& op, GslidesCompileOutput& output,
                                                    const GslidesIdSource& ids);
// Reads the named file (at most 64 MiB) to check and measure it; the caller reads it again to
// upload it.
base::Result<base::json::Json> gslides_op_add_picture(GslidesSlide& slide, std::int64_t page_width,
                                                      std::int64_t page_height, const DeckBrand& brand,
                                                      const slides::AddPicture& op, GslidesCompileOutput& output,
                                                      const GslidesIdSource& ids);
base::Result<base::json::Json> gslides_op_insert_chart(GslidesSlide& slide, std::int64_t page_width,
                                                       std::int64_t page_height, const DeckBrand& brand,
                                                       const slides::InsertChart& op, GslidesCompileOutput& output,
                                                       const GslidesIdSource& ids);

}  // namespace pelnor::google::deck
