#pragma once
// Chart pictures read back: the pictures of a slide with the byte positions the writer edits,
// and the chart data a picture carries, from its shape tags or else from its PNG's "prIv" chunk.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "pptx_file/emu_frame.h"
#include "pptx_file/package.h"

namespace pelnor::pptx_file {

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  bool operator==(const ByteRange&) const = default;
};

struct EmuPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const EmuPoint&) const = default;
};

// One p:pic of a slide as the reader met it; offsets are into the slide text that was read.
struct SlidePicture {
  std::optional<ByteRange> c_nv_pr;         // the p:cNvPr tag inside p:nvPicPr
  std::optional<ByteRange> blip;            // the a:blip tag inside p:blipFill
  std::optional<ByteRange> src_rect;        // a self-closing a:srcRect inside p:blipFill
  std::optional<EmuPoint> offset;           // p:spPr/a:xfrm/a:off
  std::optional<EmuPoint> extent;           // p:spPr/a:xfrm/a:ext (cx, cy)
  std::optional<ByteRange> nv_pr_empty;     // a self-closing p:nvPr inside p:nvPicPr
  std::optional<std::size_t> nv_pr_end;     // where "</" of p:nvPr begins
  std::optional<ByteRange> cust_data_empty; // a self-closing p:custDataLst inside p:nvPr
  std::optional<std::size_t> cust_data_end; // where "</" of p:custDataLst begins
  std::optional<std::size_t> ext_lst;       // the start of the first p:extLst inside p:nvPr
  std::string name;
  std::string descr;
  std::string prefix;                       // of the p:pic tag, empty without one
  std::optional<std::string> embed;         // r:embed of the a:blip
  std::optional<std::string> tags_rid;      // r:id of a p:tags inside p:custDataLst
  std::uint32_t id = 0;                     // p:cNvPr id, 0 when absent or not a number
};

// One picture with its slide and the parts its relationships name.
struct SlideChartPicture {
  std::optional<EmuFrame> frame;
  std::string slide_part;
  std::uint64_t slide_number = 0;
  std::uint32_t slide_id = 0;
  std::uint32_t shape_id = 0;
  std::string name;
  std::string descr;
  std::optional<std::string> media;
  std::optional<std::string> tags_part;
};

struct ShapeTag {
  std::string name;
  std::string val;
  bool operator==(const ShapeTag&) const = default;
};

struct ChartPictureData {
  SlideChartPicture picture;
  std::optional<std::string> chart_id;
  std::optional<std::string> error;
  std::optional<nlohmann::json> data;
  std::optional<std::string> source;  // "tags" or "png"
  bool tags_payload = false;
  bool png_payload = false;
  bool marked = false;
};

// The pictures of a slide in document order (also in groups and mc:Choice, never in
// mc:Fallback). Error: "slide XML: <why>".
base::Result<std::vector<SlidePicture>> pptx_slide_pictures(std::string_view slide_xml);
SlideChartPicture slide_chart_picture_build(const SlideEntry& slide, const std::vector<EditorRelationship>& rels,
                                            const SlidePicture& picture);
// Never fails: a problem of this picture's chart data lands in `error`.
ChartPictureData pptx_picture_chart_data(const PptxPackage& package, const SlideChartPicture& picture);
// Errors: the slide list's, "the presentation has no slide with id <id> (it may have been
// deleted).", the slide's own, "slide <n> has no picture with shape id <id>.".
base::Result<ChartPictureData> pptx_find_picture(const PptxPackage& package, std::uint32_t slide_id,
                                                 std::uint32_t shape_id);
// Every picture of every slide, in deck order.
base::Result<std::vector<ChartPictureData>> pptx_scan_slides(const PptxPackage& package);
// Every picture of the slides given (entries of pptx_slide_id_list), in their order.
base::Result<std::vector<ChartPictureData>> pptx_scan_slides(const PptxPackage& package,
                                                             const std::vector<SlideEntry>& slides);
// A base64 payload (white space around it allowed) to chart data. Errors: "payload is not
// base64: <why>" and the payload decoder's texts.
base::Result<nlohmann::json> chart_payload_decode_base64(std::string_view payload);
// The tags of a tags part; empty when it is not readable XML.
std::vector<ShapeTag> pptx_read_tags(std::string_view xml);

// The body of the page command that decodes a chart payload (its `payload` text).
inline base::Result<nlohmann::json> slide_chart_decode(std::string_view payload) {
  return chart_payload_decode_base64(payload);
}

}  // namespace pelnor::pptx_file
