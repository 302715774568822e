#include "office/slide_edits.h"

#include <algorithm>
#include <map>
#include <string>
#include <variant>

#include <fmt/core.h>

#include "office/slide_context.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/chart_read.h"
#include "office/slide_lookup.h"
#include "office/slide_operations.h"
#include "slides/slide_ops.h"
#include "slides/slide_ops_names.h"

namespace pelnor::office {

namespace {

using base::json::Json;
using namespace slides;

std::string_view shape_op_name(const ShapeOp& op) { return kShapeOpNames.at(op.index()); }

// One edit in progress: its messages and the outcome lists it appends to.
struct EditRun {
  PptxPackage& package;
  SlideEditOutcome& outcome;
  Json messages = Json::array();
};

base::Result<SlideEntry> find_slide(const PptxPackage& package, std::optional<std::uint64_t> number,
                                    const std::optional<Json>& slide_id) {
  const auto id = BASE_TRY(slide_id_parse(slide_id));
  std::optional<std::uint32_t> id32;
  if (id) {
    if (*id > 0xFFFFFFFFu) {
      return base::fail(fmt::format("the presentation has no slide with id {}.", *id));
    }
    id32 = static_cast<std::uint32_t>(*id);
  }
  return pptx_find_slide(package, number, id32);
}

base::Status run_ops(EditRun& run, const SlideEntry& entry, const std::vector<ShapeOp>& ops) {
  if (ops.empty()) return {};
  EditedSlide slide = BASE_TRY(pptx_load_slide_for_edit(run.package, entry.part));
  // Shape ops change no presentation part, layout or master: the ops of the edit share them.
  DeckSharedParts shared(run.package);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    auto message = pptx_apply_shape_ops(run.package, slide, entry, ops[i], run.outcome.inserted_charts,
                                        run.outcome.resized_pictures, &shared);
    if (!message) return base::fail(fmt::format("op {} ({}): {}", i + 1, shape_op_name(ops[i]), message.error()));
    run.messages.push_back(std::move(*message));
  }
  pptx_write_xml_part(run.package, entry.part, slide.document);
  return {};
}

base::Result<LayoutEntry> layout_for_new_slide(const PptxPackage& package, const AddSlide& add) {
  if (add.layout) return pptx_choose_layout(package, *add.layout);
  const auto layouts = pptx_list_layouts(package);
  if (layouts.empty()) return base::fail("the deck has no slide layouts.");
  const auto slides = BASE_TRY(pptx_file::pptx_slide_id_list(package));
  const std::size_t count = slides.size();
  std::optional<std::size_t> reference;  // 0-based
  if (add.position) {
    const std::uint64_t p = *add.position;
    if (p <= 1) {
      if (count > 0) reference = 0;
    } else if (p <= count + 1) {
      reference = static_cast<std::size_t>(p - 2);
    }
  } else if (count > 0) {
    reference = count - 1;
  }
  if (reference) {
    if (const auto part = pptx_slide_layout(package, slides[*reference].part)) {
      for (const auto& layout : layouts) {
        if (layout.part == *part) return layout;
      }
    }
  }
  return layouts.front();
}

// What earlier edits placed on a slide and the commit has yet to draw (inserted charts and
// resized pictures) is drawn on its copy too: the copy holds the same shapes under the same ids.
void carry_placements(SlideEditOutcome& outcome, std::uint32_t source_id, std::uint32_t copy_id) {
  const std::size_t charts = outcome.inserted_charts.size();
  for (std::size_t i = 0; i < charts; ++i) {
    if (outcome.inserted_charts[i].slide_id != source_id) continue;
    InsertedChart carried = outcome.inserted_charts[i];
    carried.slide_id = copy_id;
    outcome.inserted_charts.push_back(std::move(carried));
  }
  const std::size_t resized = outcome.resized_pictures.size();
  for (std::size_t i = 0; i < resized; ++i) {
    const auto [slide_id, shape_id] = outcome.resized_pictures[i];
    if (slide_id == source_id) outcome.resized_pictures.emplace_back(copy_id, shape_id);
  }
}

// Runs one edit; gives the slide it ended on (none after delete_slide).
base::Result<std::optional<std::uint32_t>> run_edit(EditRun& run, const SlideEdit& edit) {
  PptxPackage& package = run.package;
  if (const auto* ops = std::get_if<ShapeOps>(&edit)) {
    const SlideEntry entry = BASE_TRY(find_slide(package, ops->slide, ops->slide_id));
    BASE_TRY(run_ops(run, entry, ops->ops));
    return entry.id;
  }
  if (const auto* duplicate = std::get_if<DuplicateSlide>(&edit)) {
    const SlideEntry source = BASE_TRY(find_slide(package, duplicate->slide, duplicate->slide_id));
    const SlideEntry copy = BASE_TRY(pptx_duplicate_slide(package, source, duplicate->position));
    carry_placements(run.outcome, source.id, copy.id);
    run.messages.push_back(
        fmt::format("duplicated slide {} as slide {} (id {})", source.number, copy.number, copy.id));
    BASE_TRY(run_ops(run, copy, duplicate->ops));
    return copy.id;
  }
  if (const auto* del = std::get_if<DeleteSlide>(&edit)) {
    const SlideEntry entry = BASE_TRY(find_slide(package, del->slide, del->slide_id));
    BASE_TRY(pptx_delete_slide(package, entry));
    run.messages.push_back(fmt::format("deleted slide {} (id {})", entry.number, entry.id));
    return std::optional<std::uint32_t>();
  }
  if (const auto* move = std::get_if<MoveSlide>(&edit)) {
    const SlideEntry entry = BASE_TRY(find_slide(package, move->slide, move->slide_id));
    BASE_TRY(pptx_move_slide(package, entry, move->position));
    run.messages.push_back(
        fmt::format("moved slide {} (id {}) to position {}", entry.number, entry.id, move->position));
    return entry.id;
  }
  const auto& add = std::get<AddSlide>(edit);
  const LayoutEntry layout = BASE_TRY(layout_for_new_slide(package, add));
  const SlideEntry entry = BASE_TRY(pptx_add_slide(package, layout, add.position));
  run.messages.push_back(fmt::format("added slide {} (id {}) on layout \"{}\"", entry.number, entry.id, layout.name));
  BASE_TRY(run_ops(run, entry, add.ops));
  return entry.id;
}

constexpr std::string_view kMediaFolder = "ppt/media/";

// Whether the part's markup names the relationship id as an attribute value (r:embed, r:link,
// r:id ...); a stray match only keeps a relationship.
bool markup_names_rel_id(std::string_view xml, std::string_view id) {
  for (const char quote : {'"', '\''}) {
    const std::string quoted = std::string(1, quote) + std::string(id) + quote;
    if (xml.find(quoted) != std::string_view::npos) return true;
  }
  return false;
}

// After the commit's edits: the media relationships of the slides the edits touched that their
// markup no longer uses go, then every media part that some relationship named before the edits
// and none names now, with its own relationships and Override. A picture that an edit deleted
// or replaced leaves the file with it; media still named by any part (another slide, a layout,
// a master, notes, a chart) stays.
void drop_media_the_edits_released(PptxPackage& package, const std::vector<std::uint32_t>& touched_slide_ids,
                                   const std::map<std::string, std::size_t, std::less<>>& named_before) {
  // Dropping relationships of slides changes no slide list: it is read once for all of them.
  const auto slides = pptx_file::pptx_slide_id_list(package);
  std::map<std::uint32_t, const SlideEntry*> by_id;
  if (slides) {
    for (const auto& slide : *slides) by_id.try_emplace(slide.id, &slide);
  }
  for (const std::uint32_t id : touched_slide_ids) {
    const auto found = by_id.find(id);
    if (found == by_id.end()) continue;
    const SlideEntry* entry = found->second;
    const auto rels = pptx_file::pptx_part_rels(package, entry->part);
    const auto xml = pptx_file::pptx_package_text(package, entry->part);
    if (!rels || !xml) continue;
    const std::string markup(*xml);
    for (const auto& rel : *rels) {
      if (rel.external || !rel.target.starts_with(kMediaFolder) || markup_names_rel_id(markup, rel.id)) continue;
      (void)pptx_remove_relationship(package, entry->part, rel.id);
    }
  }
  const auto named_now = pptx_file::pptx_target_ref_counts(package);
  for (const auto& [target, count] : named_before) {
    if (count == 0 || !target.starts_with(kMediaFolder) || named_now.contains(target)) continue;
    pptx_remove_part(package, target);
  }
}

// Inserted charts that a later edit took away again (their shape or slide deleted, or the
// picture at their shape id no longer showing their placeholder) are not drawn, and their
// placeholder leaves the file once nothing names it.
void drop_charts_taken_away(PptxPackage& package, std::vector<InsertedChart>& charts) {
  if (charts.empty()) return;
  // The slide list is read once, and each slide's pictures once, for all the charts.
  const auto slides = pptx_file::pptx_slide_id_list(package);
  std::map<std::uint32_t, const SlideEntry*> by_id;
  if (slides) {
    for (const auto& slide : *slides) by_id.try_emplace(slide.id, &slide);
  }
  std::map<std::uint32_t, std::map<std::uint32_t, std::optional<std::string>>> media_of_slide;  // by shape id
  const auto media_at = [&](std::uint32_t slide_id, std::uint32_t shape_id) -> std::optional<std::string> {
    const auto slide = by_id.find(slide_id);
    if (slide == by_id.end()) return std::nullopt;
    auto [media, added] = media_of_slide.try_emplace(slide_id);
    if (added) {
      const auto rels = pptx_file::pptx_part_rels(package, slide->second->part);
      const auto text = pptx_file::pptx_package_text(package, slide->second->part);
      const auto pictures = rels && text ? pptx_file::pptx_slide_pictures(*text) : base::fail("unreadable slide");
      if (pictures) {
        for (const auto& pic : *pictures)
          media->second.try_emplace(pic.id, pptx_file::slide_chart_picture_build(*slide->second, *rels, pic).media);
      }
    }
    const auto at = media->second.find(shape_id);
    return at == media->second.end() ? std::nullopt : at->second;
  };
  std::vector<std::string> released;
  std::erase_if(charts, [&](const InsertedChart& chart) {
    if (media_at(chart.slide_id, chart.shape_id) == chart.placeholder) return false;
    released.push_back(chart.placeholder);
    return true;
  });
  if (released.empty()) return;
  const auto named = pptx_file::pptx_target_ref_counts(package);
  for (const std::string& part : released) {
    if (!named.contains(part)) pptx_remove_part(package, part);
  }
}

}  // namespace

SlideEditOutcome pptx_apply_slide_edits(PptxPackage& package, const std::vector<Json>& edits) {
  SlideEditOutcome outcome;
  const auto media_named_before = pptx_file::pptx_target_ref_counts(package);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Json& value = edits[i];
    // The parts share their bytes, so the snapshot copies names and pointers only.
    const std::vector<pptx_file::PptxPart> snapshot = package.parts;
    const std::size_t charts_before = outcome.inserted_charts.size();
    const std::size_t resized_before = outcome.resized_pictures.size();
    EditRun run{package, outcome};
    auto ended_on = [&]() -> base::Result<std::optional<std::uint32_t>> {
      const SlideEdit edit = BASE_TRY(slide_edit_parse(value));
      return run_edit(run, edit);
    }();
    std::optional<SlideEntry> final_entry;
    if (ended_on && *ended_on) {
      auto found = pptx_find_slide(package, std::nullopt, **ended_on);
      if (found) {
        final_entry = std::move(*found);
      } else {
        ended_on = base::fail(std::move(found.error()));
      }
    }
    Json report = Json::object();
    report["edit"] = i + 1;
    if (ended_on) {
      report["status"] = "applied";
      report["ops"] = std::move(run.messages);
      if (final_entry) {
        report["slide"] = final_entry->number;
        report["slide_id"] = final_entry->id;
        if (std::find(outcome.touched_slide_ids.begin(), outcome.touched_slide_ids.end(), final_entry->id) ==
            outcome.touched_slide_ids.end()) {
          outcome.touched_slide_ids.push_back(final_entry->id);
        }
      }
      if (value.is_object()) {
        if (const auto op = value.find("op"); op != value.end()) report["op"] = *op;
      }
    } else {
      package.parts = snapshot;
      outcome.inserted_charts.resize(charts_before);
      outcome.resized_pictures.resize(resized_before);
      ++outcome.failed;
      report["status"] = "failed";
      report["error"] = ended_on.error();
      if (!run.messages.empty()) {
        report["applied_before_failure"] = std::move(run.messages);
        report["note"] = "the edit was rolled back; the ops above are not in the file.";
      }
    }
    outcome.results.push_back(std::move(report));
  }
  drop_media_the_edits_released(package, outcome.touched_slide_ids, media_named_before);
  drop_charts_taken_away(package, outcome.inserted_charts);
  return outcome;
}

}  // namespace pelnor::office
