/*
 * Builds the JSON answer that describes a deck. The filter picks entries from the slide list, one
 * scan finds their chart pictures, and each slide is then opened and its top-level shapes
 * described against that chart index. The layout report runs over the collected slides together.
 * With a drawn deck at hand, a last step appends what its charts leave out to the same warnings,
 * so it has to follow the report. A failing slide list or scan ends the call, while a slide that
 * does not open only marks its own entry.
 */
#include "office/deck_overview.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_set>
#include <variant>

#include <fmt/format.h>

#include "office/shape_describe.h"
#include "office/slide_context.h"
#include "office/slide_lookup.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_read.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/chart/chart.h"
#include "slides/slide_layout_check.h"

namespace pelnor::office {

namespace {

using base::json::Json;

double px_one_decimal(std::int64_t emu) { return std::round(static_cast<double>(emu) / 9525.0 * 10.0) / 10.0; }

// Relationships that cannot be read count as having no notes instead of failing the call.
bool has_notes_slide(const PptxPackage& package, std::string_view part) {
  const auto rels = pptx_file::pptx_part_rels(package, part);
  if (!rels) return false;
  return std::any_of(rels->begin(), rels->end(),
                     [](const auto& rel) { return !rel.external && rel_short_type(rel.rel_type) == "notesSlide"; });
}

}  // namespace

// Adds to each described slide's layout warnings what its charts leave out for want of room,
// and the data labels their kinds cannot show, as the slide renderer draws them (a chart is a
// top-level shape of the drawn slide with the described id and name).
void pptx_chart_left_out_warnings(Json& slides, const quarvelin::model::Presentation& drawn) {
  // Maps a drawn slide's number, which is matched against slide_id and not against the position in
  // the deck, to its index in drawn.slides. Empty slots are skipped, and of two slides with one
  // number the first is kept.
  std::map<std::uint32_t, std::uint64_t> positions;
  for (std::uint64_t i = 0; i < drawn.slides.size(); ++i)
    if (drawn.slides[i]) positions.try_emplace(drawn.slides[i]->number, i);
  for (Json& slide : slides) {
    const Json* id = slide.is_object() && slide.contains("slide_id") ? &slide["slide_id"] : nullptr;
    // An entry that carries an error has no shapes member and drops out here.
    if (!id || !id->is_number_unsigned() || !slide.contains("shapes") || !slide["shapes"].is_array()) continue;
    const std::uint64_t number = id->get<std::uint64_t>();
    // Tested before the cast, which would wrap 4294967297 to 1 and could pick another slide.
    const auto at = number > UINT32_MAX ? positions.end() : positions.find(static_cast<std::uint32_t>(number));
    if (at == positions.end()) continue;
    const quarvelin::model::Slide& model_slide = *drawn.slides[at->second];
    for (const Json& shape : slide["shapes"]) {
      if (!shape.is_object() || !shape.contains("shape_id") || !shape["shape_id"].is_number_unsigned()) continue;
      const std::uint64_t shape_id = shape["shape_id"].get<std::uint64_t>();
      if (shape_id > UINT32_MAX) continue;
      const auto same = std::find_if(model_slide.shapes.begin(), model_slide.shapes.end(),
                                     [&](const quarvelin::model::Shape& s) { return s.id == shape_id; });
      if (same == model_slide.shapes.end() || !std::holds_alternative<quarvelin::model::ChartShape>(same->kind)) continue;
      const std::string name = shape.contains("name") && shape["name"].is_string() ? shape["name"].get<std::string>() : "";
      // Without a name in the description the id alone decides; a differing name means this is not
      // the same shape, and no warning is added.
      if (!name.empty() && name != same->name) continue;
      const auto left_out =
          quarvelin::render::slide_chart_left_out(drawn, at->second, static_cast<std::uint32_t>(shape_id));
      if (!left_out || !left_out->any()) continue;
      // Indexing creates a missing member as null, which the next line turns into an array;
      // warnings already there are kept. It waits until something is left out, so that other
      // slides gain no empty member.
      Json& warnings = slide["layout_warnings"];
      if (!warnings.is_array()) warnings = Json::array();
      const std::string label = name.empty() ? fmt::format("shape {}", shape_id) : fmt::format("shape {} ({})", shape_id, name);
      warnings.push_back(fmt::format("{}: {}.", label, quarvelin::render::chart_left_out_text(*left_out)));
    }
  }
}

base::Result<Json> pptx_inspect_presentation(const PptxPackage& package, std::string_view file_id,
                                             const std::vector<std::uint64_t>& slide_numbers,
                                             const quarvelin::model::Presentation* drawn) {
  auto answer = BASE_TRY(pptx_inspect_presentation(package, file_id, slide_numbers,
                                                   drawn ? slides::deck_text_fits(*drawn) : slides::TextFitLookup()));
  if (drawn) pptx_chart_left_out_warnings(answer["slides"], *drawn);
  return answer;
}

base::Result<Json> pptx_inspect_presentation(const PptxPackage& package, std::string_view file_id,
                                             const std::vector<std::uint64_t>& slide_numbers,
                                             const slides::TextFitLookup& measured) {
  // Every slide's parts are found by name, many times over: through an index of the names.
  const pptx_file::PptxPartIndexScope index(package);
  const SlideSize size = pptx_slide_size(package);
  const auto layouts = pptx_list_layouts(package);
  const auto slides = BASE_TRY(pptx_file::pptx_slide_id_list(package));
  // Only the described slides' pictures are looked at.
  const std::unordered_set<std::uint64_t> wanted(slide_numbers.begin(), slide_numbers.end());
  // Walks the deck's list and not the filter, so repeats collapse and numbers the deck lacks are
  // dropped without an error: {3, 1, 3, 99} on a deck of five slides describes 1 and 3.
  std::vector<SlideEntry> described;
  for (const auto& entry : slides) {
    if (wanted.empty() || wanted.contains(entry.number)) described.push_back(entry);
  }
  const auto pictures = BASE_TRY(pptx_file::pptx_scan_slides(package, described));
  const ChartIndex charts = pptx_file::pptx_inspect_chart_infos(pictures, file_id);

  // The presentation part, layouts and masters that the slides' shapes inherit from, read once.
  DeckSharedParts shared(package);
  Json slide_objects = Json::array();
  for (const auto& entry : described) {
    Json slide = Json::object();
    slide["slide"] = entry.number;
    slide["slide_id"] = entry.id;
    // Stays null when the slide's layout part is not found or is not among the listed layouts.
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
  // Entries with an error are passed in too. The size is used here before it is moved into the
  // answer below.
  slides::slide_shapes_report(slide_objects, slide_size_px, measured);

  Json layout_list = Json::array();
  for (const auto& layout : layouts) layout_list.push_back(pptx_describe_layout(layout));
  Json answer = Json::object();
  answer["slide_size_px"] = std::move(slide_size_px);
  // Counts the whole deck: a filter of two slides on a deck of five still gives 5.
  answer["slide_count"] = slides.size();
  answer["layouts"] = std::move(layout_list);
  answer["slides"] = std::move(slide_objects);
  return answer;
}

}  // namespace pelnor::office
