#pragma once
// Chart listings and summaries: the list_charts entries and inspection notes of a deck's chart
// pictures, the search for the chart PNG a picture was made from, and the chart-data texts
// (title, one-line summary, small table, series values) that every target shows the same way.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "pptx_file/chart_read.h"
#include "pptx_file/chart_ref.h"

namespace pelnor::pptx_file {

// An open editing session of one chart picture of a deck on disk.
struct PptxChartSession {
  std::optional<EmuFrame> frame;  // where the picture sits on its slide
  std::string window_label;       // the hidden chart window holding the chart
  std::filesystem::path deck_path;
  PptxFileChartRef chart_ref;
  std::string chart_key;           // the picture's chart id, or a new UUID
  bool unwritten_changes = false;  // the window holds changes the file lacks
};

// True when the name ends in ".png" (ASCII case-insensitively).
bool is_png_name(std::string_view name);
// True when the name is empty or does not begin with "." (hidden folders are skipped).
bool is_listed_folder_name(std::string_view name);
// The path when it names a regular file (links followed) whose picture carries readable chart
// data; none for a folder, a pipe or device, a missing or unreadable file, or a plain picture.
std::optional<std::filesystem::path> chart_png_candidate(std::filesystem::path path);

// "tags+png", "tags", "png", "missing" or "none".
std::string_view chart_payload_state(const ChartPictureData& picture);
// "pptx-file:<file id>/<slide id>/<shape id>".
std::string chart_picture_ref(const ChartPictureData& picture, std::string_view file_id);

// One list_charts entry.
nlohmann::json pptx_list_charts(const ChartPictureData& picture, std::string_view file_id);
// The chart notes that inspection attaches to chart pictures, by (slide id, shape id).
std::map<std::pair<std::uint32_t, std::uint32_t>, nlohmann::json> pptx_inspect_chart_infos(
    const std::vector<ChartPictureData>& pictures, std::string_view file_id);
// The chart PNG the picture was made from, by the file name in its description or name, in the
// deck's folder or one of its first 64 visible subfolders.
std::optional<std::filesystem::path> pptx_find_source_png(const std::filesystem::path& pptx_path,
                                                          const ChartPictureData& picture);
// [{"chart_ref", "file_path", "unwritten_changes"}] per session.
nlohmann::json pptx_chart_session_list(const std::vector<PptxChartSession>& sessions);

// The sides on which a chart's picture shows an axis ("left", "bottom", "right", "top", in that
// order) for its chart data. The chart renderer reads chart data above this layer, so the
// composition root installs its answer; until then the summary lists the axes that the chart
// data marks visible.
using ChartAxesShown = std::function<std::vector<std::string>(const nlohmann::json& chart_data)>;
void set_chart_axes_shown(ChartAxesShown shown);

// The title without markup, "&amp;" and "&nbsp;" decoded and white space collapsed.
std::optional<std::string> chart_data_title_text(const nlohmann::json& chart_data);
// "bar | categories: ... | 2 series: ... | axes shown: ... | annotations: ...", the axes part
// for chart data with an `axes` object, naming the sides its picture shows them on.
std::string chart_data_summary_text(const nlohmann::json& chart_data);
// The first six joined by ", ", then ", …" when there are more.
std::string chart_list_text(const std::vector<std::string>& items);
// {"categories", "series": [{"name", "values"}]} for at most 300 value cells.
std::optional<nlohmann::json> chart_data_small_table(const nlohmann::json& chart_data);
// {series: {category: value}} for at most 8 series of 40 values, with a `truncated` note.
std::optional<nlohmann::json> chart_data_series_values(const nlohmann::json& chart_data);

}  // namespace pelnor::pptx_file
