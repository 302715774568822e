#pragma once
// The shape ops of a slide edit, run one at a time on a slide part open for editing: their
// units, defaults, the shape each finds, what each changes in the slide and the package, and the
// message or object each reports.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "office/package_edit.h"
#include "office/shape_workers.h"
#include "office/slide_context.h"
#include "office/slide_lookup.h"
#include "slides/slide_ops.h"

namespace pelnor::office {

// A chart placed by insert_chart that still has to be rendered into its picture, which shows
// the placeholder image `placeholder` (a media part) until then.
struct InsertedChart {
  base::json::Json chart_data;
  std::uint32_t slide_id = 0;
  std::uint32_t shape_id = 0;
  std::string placeholder;
};

// (slide id, shape id) of a picture whose size a move changed.
using ResizedPicture = std::pair<std::uint32_t, std::uint32_t>;

// Runs one op. The result is a string for ops that change a shape, an object ({added,
// shape_id, name, frame_px, ...}) for ops that add one, or the op's message. A failing op may
// leave part of its change behind: the slide edit rolls the whole edit back. `shared` (of the
// package) may be kept over the ops of one slide edit, which change no presentation part,
// layout or master; without it each op reads its own.
base::Result<base::json::Json> pptx_apply_shape_ops(PptxPackage& package, EditedSlide& slide, const SlideEntry& entry,
                                                    const slides::ShapeOp& op, std::vector<InsertedChart>& inserted_charts,
                                                    std::vector<ResizedPicture>& resized_pictures,
                                                    DeckSharedParts* shared = nullptr);

// The largest picture file add_picture takes: a larger media part would make the deck one that
// no reader opens.
inline constexpr std::uint64_t kMaxPictureFileBytes = 512ull << 20;

}  // namespace pelnor::office
