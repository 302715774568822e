#pragma once
// The pictures of a local deck's slides for an inspection that asks for thumbnails: the file is
// read again and drawn by the slide renderer on the blocking pool, each slide into the Hub's
// thumbnail cache (slides/deck_thumbnails.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api/chart_ops.h"
#include "base/async.h"
#include "base/result.h"

namespace pelnor::pptx_file::target {

// The picture file of each slide id in the order asked, or why there is none. The whole call
// fails (400) when the file cannot be read or the renderer cannot load it, and (500) when the
// job stops. Once `stop` is stopped (the caller went away), no further slide is drawn.
base::Task<api::ApiResult<std::vector<base::Result<std::string>>>> pptx_file_slide_thumbnails(
    std::filesystem::path path, std::string file_id, std::vector<std::uint32_t> slide_ids, std::stop_token stop);

}  // namespace pelnor::pptx_file::target
