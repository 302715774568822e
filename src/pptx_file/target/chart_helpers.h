#pragma once
// Small helpers that opening, rendering and committing file charts share: the size a chart is
// drawn at for the frame it fills, the hidden renderer window a chart is opened in, the 422
// for a picture without chart data, taking a picture off a slide, the test for a written
// commit result, and the inserted charts that borrow their data from another chart.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/chart_ops.h"
#include "base/json_fwd.h"
#include "platform/shell/fwd.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/chart_ref.h"
#include "pptx_file/package.h"

namespace pelnor::pptx_file::target {

inline constexpr double kEmuPerPx = 9525.0;

// Pixels at 96 dpi, each at least 1; a short side below 80 is scaled up to 80, then a long side
// above 2400 down to 2400 (one factor each, rounding half away from zero).
std::pair<std::uint32_t, std::uint32_t> chart_placed_px_size(std::int64_t cx, std::int64_t cy);
// Sets chart["canvas"]["width"/"height"] to the placed size of the frame (floats). Nothing for no
// frame, a frame without area, chart data that is not an object or a canvas that is not one.
void chart_canvas_size_json(base::json::Json& chart_data, const std::optional<EmuFrame>& frame);

// A hidden chart renderer window booted with the chart; (500, the window's text) on failure.
api::ApiResult<std::string> chart_renderer_open(const platform::AppHandle& app, base::json::Json chart_data);

// (422, "<ref> (slide <n>, \"<name>\") carries no Halvestrom chart data (payload: <state>)." and
// the hint naming the file that still has it, or the rebuild sentence).
api::ApiFailure pptx_file_no_chart_data_message(const PptxFileChartRef& ref, const ChartPictureData& picture,
                                                const std::optional<std::filesystem::path>& source_png);

// Takes the top-level shape off the slide; a missing slide, tree or shape changes nothing.
void pptx_remove_shape(PptxPackage& package, std::uint32_t slide_id, std::uint32_t shape_id);

// The slide's relationships to `part` that its markup no longer names, and then the part once
// no relationship of the package names it any more.
void pptx_release_unnamed_part(PptxPackage& package, std::string_view slide_part, std::string_view part);

// Takes back a chart insertion whole: the shape, the slide's relationships to its picture (and
// tags) that no other shape of the slide names, and those parts once no relationship of the
// package names them any more. A missing slide or shape changes nothing.
void pptx_remove_inserted_chart(PptxPackage& package, std::uint32_t slide_id, std::uint32_t shape_id);

// True for an object whose "status" is exactly "written".
bool pptx_commit_result_written(const base::json::Json& result);

// The "insert_chart" ops of slide edits that name their chart by a string "from_chart_ref" and
// carry no "chart_data" yet, in order, for the caller to fill in. The pointers stay valid while
// no edit or ops list of `edits` is added to or taken from.
std::vector<base::json::Json*> chart_ops_from_refs(std::vector<base::json::Json>& edits);

}  // namespace pelnor::pptx_file::target
