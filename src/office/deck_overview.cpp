#include "office/deck_overview.h"

#include <algorithm>
#include <cmath>

#include "office/shape_describe.h"
#include "office/slide_context.h"
#include "office/slide_lookup.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_read.h"
#include "slides/slide_layout_check.h"

namespace pelnor::office {

namespace {

using base::json::Json;

double px_one_decimal(std::int64_t emu) { return std::round(static_cast<double>(emu) / 9525.0 * 10.0) / 10.0; }

bool has_notes_slide(const PptxPackage& package, std::string_view part) {
  const auto rels = pptx_file::pptx_part_rels(package, part);
  if (!rels) return false;
  return std::any_of(rels->begin(), rels->end(),
                     [](const auto& rel) { return !rel.external && rel_short_type(rel.rel_type) == "notesSlide"; });
}

}  // namespace

base::Result<Json> pptx_inspect_presentation(const PptxPackage& package, std::string_view file_id,
                                             const std::vector<std::uint64_t>& slide_numbers,
                                             const quarvelin::model::Presentation* drawn) {
  // Every slide's parts are found by name, many times over: through an index of the names.
  const pptx_file::PptxPartIndexScope index(package);
  const SlideSize size = pptx_slide_size(package);
  const auto layouts = pptx_list_layouts(package);
  const auto pictures = BASE_TRY(pptx_file::pptx_scan_slides(package));
  const ChartIndex charts = pptx_file::pptx_inspect_chart_infos(pictures, file_id);
  const auto slides = BASE_TRY(pptx_file::pptx_slide_id_list(package));

  // The presentation part, layouts and masters that the slides' shapes inherit from, read once.
  DeckSharedParts shared(package);
  std::vector<std::uint64_t> wanted = slide_numbers;
  std::sort(wanted.begin(), wanted.end());
  Json slide_objects = Json::array();
  for (const auto& entry : slides) {
    if (!wanted.empty() && !std::binary_search(wanted.begin(), wanted.end(), entry.number)) continue;
    Json slide = Json::object();
    slide["slide"] = entry.number;
    slide["slide_id"] = entry.id;
    slide["layout"] = nullptr;
    if (const auto layout_part = pptx_slide_layout(package, entry.part)) {
      for (const auto& layout : layouts) {
        if (layout.part == *layout_part) {
          slide["layout"] = layout.name;
          break;
        }
      }
    }
    auto edited = pptx_load_slide_for_edit(package, entry.part);
    if (!edited) {
      slide["error"] = edited.error();
      slide_objects.push_back(std::move(slide));
      continue;
    }
    std::vector<std::size_t> indices;
    for (const auto& shape : pptx_top_level_shapes(*edited)) indices.push_back(shape.index);
    slide["shapes"] = pptx_describe_slide_shapes(pptx_collect_shape_facts(*edited, package, indices, &shared), entry.id, charts);
    if (has_notes_slide(package, entry.part)) slide["has_notes"] = true;
    slide_objects.push_back(std::move(slide));
  }

  Json slide_size_px = Json::object();
  slide_size_px["width"] = px_one_decimal(size.cx);
  slide_size_px["height"] = px_one_decimal(size.cy);
  slides::slide_shapes_report(slide_objects, slide_size_px, drawn ? slides::deck_text_fits(*drawn) : slides::TextFitLookup());

  Json layout_list = Json::array();
  for (const auto& layout : layouts) layout_list.push_back(pptx_describe_layout(layout));
  Json answer = Json::object();
  answer["slide_size_px"] = std::move(slide_size_px);
  answer["slide_count"] = slides.size();
  answer["layouts"] = std::move(layout_list);
  answer["slides"] = std::move(slide_objects);
  return answer;
}

}  // namespace pelnor::office
